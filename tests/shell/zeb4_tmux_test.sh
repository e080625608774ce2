#!/usr/bin/env bash
# ZEB4 on a real terminal: zeb4 runs in a tmux pane of 80 x 25 in a practice
# directory of its own; keys and mouse reports go in through tmux, the pane's
# text comes back, and the terminal's settings must be as they were when it
# ends. Every wait is bounded.
#   zeb4_tmux_test.sh PATH/TO/zeb4 [PATH/TO/kfutil]
#                                      the binary itself (and kfutil, which
#                                      then verifies the patient file)
#   zeb4_tmux_test.sh PATH/TO/run.sh   the README's run command, which starts
#                                      zeb4 in the practice directory named by
#                                      ZEB_PRACTICE
set -u
zeb4=$(readlink -f "$1")
kfutil=${2:+$(readlink -f "$2")}
work=$(mktemp -d)
mkdir "$work/practice"
sock="zeb4-$$"
failures=0
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT

source "$(dirname "$(readlink -f "$0")")/../tmux_helpers.sh"

# A left click at screen row ROW, column COL, as an xterm reports it (SGR).
click() { key -l $'\e[<0;'"$2;$1M"$'\e[<0;'"$2;$1m"; }

# A bad setting stops the program before it starts, with what it allows.
out=$(cd "$work/practice" && ZEB_PRACTICE="$work/practice" ZEB_VIDEO=9 "$zeb4" 2>&1 </dev/null)
rc=$?
[ "$rc" = 1 ] && grep -qF "Bad setting ZEB_VIDEO=9: the video mode is 3" <<<"$out" ||
  fail "ZEB_VIDEO=9 gave exit code $rc and: $out"

# COMSPEC is left unset, so "Drop to DOS" starts /bin/sh (whose prompt goes
# to standard error, which therefore stays on the pane). The tmux server
# outlives this script when a timeout kills it: it must not take along any
# descriptor beyond the standard three, such as a lock that the caller holds
# while the tests run.
(
  for fd in /proc/self/fd/*; do
    fd=${fd##*/}
    [ "$fd" -gt 2 ] && eval "exec $fd>&-"
  done
  exec tmux -u -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$work/practice" \
    "stty -g >'$work/before'; env -u COMSPEC PS1= ZEB_PRACTICE='$work/practice' '$zeb4';
     echo \$? >'$work/rc'; stty -g >'$work/after'; sleep 60"
)

# The first user of an empty practice signs on as provider 3 and adds the
# first therapist; the run command checks the build first, hence the longer
# wait.
first_sign_on 3 PhD

# The menu screen: the bar and the help line of the highlighted item.
wait_for "Accounting Communications  Notes  Patients PRinting Therapists Utils Exit"

wait_for "View and update Patient Accounts here"

# Hot keys open submenus; arrows move in them and along the bar; Enter opens
# a submenu item's own submenu; Esc closes one level at a time.
key p
wait_for "Add New Patient"
key Down
wait_for "Delete Patient Record - USE CAREFULLY - Once it's gone, it's GONE."
key Right
wait_for "Insurance Billings"
key Enter
wait_for "CHAMPUS Form"
esc
esc
key Left
wait_for "Loads patient database.  Add, delete, search for and edit patient files."

# A click on a bar item opens it.
click 2 67  # "Utils"
wait_for "Design Billing"
wait_for "Function not yet enabled in ZEB 4.0"

# Drop to DOS: the shell starts on the screen that says so and shows the
# reminder; EXIT, as the reminder says, brings the menu back.
key Down
wait_for "Access your Operating System - Press Return/Enter to Access"
key Enter
wait_for "Type EXIT to return to ZEB 4.0"
screen | head -1 | grep -qF "Dropping to DOS..." ||
  fail "the shell did not start below \"Dropping to DOS...\": $(screen | head -1)"
key -l "EXIT"
key Enter
wait_for "Design Billing"
wait_for "Accounting Communications  Notes  Patients PRinting"  # the pointer sits on "Utils"

# Patients > Add New Patient, with a value in every field of the eight pages.
open_first_patient_add
fields=(17 12 15 12 14 14 13 12)
for page in 1 2 3 4 5 6 7 8; do
  for ((f = 1; f <= fields[page - 1]; f++)); do
    case "$page.$f" in
      1.1) key -l "Ann" ;;
      1.2) key -l "Smith" ;;
      *) key -l "p${page}f$f" ;;
    esac
    [ "$f" -lt "${fields[page - 1]}" ] && key Enter
  done
  key NPage
done
wait_for "Store New Record? (Y/N)"
key y
wait_for "3  Smith, Ann          p1f3"
esc
wait_for "Add New Patient"
esc
if [ -n "$kfutil" ]; then
  "$kfutil" verify "$work/practice/PATIENTS" >"$work/verify" 2>&1 ||
    fail "kfutil verify PATIENTS: $(cat "$work/verify")"
fi
[ "$(od -An -c "$work/practice/PTRECNO" | tr -s ' ')" = " 3 0 0 1 \r \n" ] ||
  fail "PTRECNO holds $(od -c "$work/practice/PTRECNO")"
[ "$(stat -c %a "$work/practice/PTRECNO")" = 400 ] || fail "PTRECNO is not read-only"

# Exit > Return to Exit ends with code 0 and the terminal as it was.
esc
key x
wait_for "Return to Exit"
key Enter
for _ in $(seq 200); do [ -s "$work/after" ] && break; sleep 0.1; done
if [ -s "$work/after" ]; then
  [ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc"), wanted 0"
  cmp -s "$work/before" "$work/after" ||
    fail "stty -g changed: $(cat "$work/before") -> $(cat "$work/after")"
else
  fail "zeb4 did not end"
  screen | sed 's/^/  | /'
fi

[ "$failures" -eq 0 ] && echo "all zeb4 terminal checks passed"
exit $((failures > 0))
