#!/usr/bin/env bash
# ZEB4's two office forms from the main menu on a real terminal: zeb4 runs in
# a tmux pane in a practice directory that holds the shipped templates, and
# prints to PRN.OUT there. Every wait is bounded.
#   office_forms_tmux_test.sh PATH/TO/zeb4 PATH/TO/FORMS-FOLDER
set -u
zeb4=$(readlink -f "$1")
forms=$(readlink -f "$2")
work=$(mktemp -d)
practice="$work/practice"
mkdir "$practice"
cp "$forms/release.frm" "$forms/PTINTAKE.FRM" "$practice/"
sock="zebforms-$$"
failures=0
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT

source "$(dirname "$(readlink -f "$0")")/../tmux_helpers.sh"

# Waits until the last $2 bytes of PRN.OUT are $1 (as od -c shows them).
wait_printed() {
  for _ in $(seq 200); do
    [ -s "$practice/PRN.OUT" ] &&
      [ "$(tail -c "$2" "$practice/PRN.OUT" | od -An -c | tr -s ' ')" = "$1" ] && return 0
    sleep 0.1
  done
  fail "PRN.OUT never ended with$1"
  return 1
}

(
  for fd in /proc/self/fd/*; do
    fd=${fd##*/}
    [ "$fd" -gt 2 ] && eval "exec $fd>&-"
  done
  exec tmux -u -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$practice" \
    "env -u ZEB_PRN ZEB_PRACTICE='$practice' '$zeb4'; sleep 60"
)

first_sign_on 3 PhD
wait_for "Accounting Communications  Notes  Patients PRinting Therapists Utils Exit"

# The release letter under the signed-on therapist's letterhead.
key r e e
wait_printed " \f" 1
head -c 200 "$practice/PRN.OUT" | grep -qF "ANN SMITH, PHD" || fail "no letterhead: $(head -3 "$practice/PRN.OUT")"
grep -qaF "Ann Smith, PhD." "$practice/PRN.OUT" || fail "no name line in the letter"
grep -qaF "License:" "$practice/PRN.OUT" || fail "no licence line in the letter"
[ "$(stat -c %a "$practice/PRN.OUT")" = 600 ] || fail "PRN.OUT is not owner-only"

# The intake form, appended as a job of its own.
rm "$practice/PRN.OUT"
key Escape
sleep 0.2
key e p
wait_printed " \f \r \n" 3
grep -qaF "PATIENT INTAKE FORM" "$practice/PRN.OUT" || fail "the intake template was not printed"

# A template that is missing is told with its DOS error, and nothing prints.
rm "$practice/PRN.OUT" "$practice/release.frm"
key Escape
sleep 0.2
key e e
wait_for "Error = 2"
wait_for "Uses Therapist Data File for Letter Head" 30
[ -e "$practice/PRN.OUT" ] && fail "a missing template printed: $(od -c "$practice/PRN.OUT" | head)"

[ "$failures" -eq 0 ] && echo "all office form terminal checks passed"
exit $((failures > 0))
