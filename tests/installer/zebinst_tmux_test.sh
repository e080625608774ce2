#!/usr/bin/env bash
# ZEBINST on a real terminal, from the distribution folder the build lays out:
# zebinst runs in a tmux pane of 80 x 25 with drive A mapped to that folder
# and drive C to a folder of its own; the three fields are typed and Esc
# installs. The installed zeb4 must then start and show its menu, and a
# second install must keep a changed release.frm and the practice's files.
# A pane smaller than 80 x 25 gets a message. Every wait is bounded.
#   zebinst_tmux_test.sh DIST_DIR
set -u
dist=$(readlink -f "$1")
work=$(mktemp -d)
target="$work/c"
mkdir "$target"
sock="zebinst-$$"
failures=0
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

screen() { tmux -u -L "$sock" capture-pane -p -t "$1"; }

wait_for() {  # wait_for WINDOW TEXT: the pane shows TEXT within 30 s (a loaded machine is slow)
  for _ in $(seq 300); do
    screen "$1" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  fail "window $1 never showed \"$2\""
  screen "$1" | sed 's/^/  | /'
  return 1
}

key() { tmux -L "$sock" send-keys -t "$@"; }

# The exit code goes to a file, and the pane stays open to show what the
# program wrote after it gave the terminal back.
install() {  # install WINDOW [WIDTH HEIGHT]
  tmux -u -L "$sock" -f /dev/null new-session -d -s "$1" -x "${2:-80}" -y "${3:-25}" -c "$work" \
    "ZEB_DRIVE_A='$dist' ZEB_DRIVE_C='$target' '$dist/zebinst'; echo \$? >'$work/rc.$1'; sleep 60"
}

wait_rc() {  # wait_rc WINDOW CODE
  for _ in $(seq 300); do [ -s "$work/rc.$1" ] && break; sleep 0.1; done
  [ "$(cat "$work/rc.$1" 2>/dev/null)" = "$2" ] || fail "$1 ended with \"$(cat "$work/rc.$1" 2>/dev/null)\", wanted $2"
}

tar -tf "$dist/ZEB.EXE" | grep -qx zeb4 || fail "ZEB.EXE holds no zeb4"

# First install: each field typed (lower case becomes upper), Enter moves on
# and wraps round to the first field, Esc installs.
install first
wait_for first "ZEB Version 4.0 Install Program"
wait_for first "Press ESC when COMPLETE"
key first a Enter c Enter z e b Enter
wait_for first "Subdirectory Name:  ZEB"
key first Escape
wait_for first "Type ZEB4 to RUN the program..."
wait_rc first 0
[ -x "$target/ZEB/zeb4" ] || fail "no zeb4 installed"
[ -e "$target/ZEB/ZEB.EXE" ] && fail "the copied ZEB.EXE was left behind"
[ -e "$dist/ZEB.EXE" ] || fail "the distribution's ZEB.EXE is gone"
for member in $(tar -tf "$dist/ZEB.EXE"); do
  cmp -s <(tar -xOf "$dist/ZEB.EXE" "$member") "$target/ZEB/$member" ||
    fail "$member was not installed as packed"
done

# The installed zeb4 starts and shows its menu.
mkdir "$target/ZEB/practice"
tmux -u -L "$sock" -f /dev/null new-session -d -s zeb4 -x 80 -y 25 -c "$target/ZEB/practice" \
  "'$target/ZEB/zeb4'; echo \$? >'$work/rc.zeb4'; sleep 60"
# A new practice has no therapist yet: the first user signs on as provider 1
# and adds one before the menu comes up.
wait_for zeb4 "You are the 1st system user"
key zeb4 1
wait_for zeb4 "Create New Data File? (Y/N)"
key zeb4 y
wait_for zeb4 "First Step in Adding a New Therapist Record..  Press any key."
key zeb4 Space
wait_for zeb4 "<Esc> ends entry"
key zeb4 -l "Ann"
key zeb4 Enter
key zeb4 -l "Smith"
key zeb4 Enter
key zeb4 Escape
wait_for zeb4 "Store record? (Y/N)"
key zeb4 y
wait_for zeb4 "1     Smith, Ann"
key zeb4 Escape
wait_for zeb4 "Accounting Communications  Notes  Patients PRinting Therapists Utils Exit"
key zeb4 Escape
sleep 0.2
key zeb4 x
wait_for zeb4 "Return to Exit"
key zeb4 Enter
wait_rc zeb4 0

# Second install over the first: the directory exists, the practice's own
# release.frm and data stay as they are.
echo "our own release letter" >"$target/ZEB/release.frm"
echo "patient data" >"$target/ZEB/PATIENTS.DAT"
install second
wait_for second "ZEB Version 4.0 Install Program"
key second Escape
wait_for second "Type ZEB4 to RUN the program..."
wait_for second "Cannot create directory"
wait_rc second 0
[ "$(cat "$target/ZEB/release.frm")" = "our own release letter" ] || fail "release.frm was replaced"
[ "$(cat "$target/ZEB/PATIENTS.DAT")" = "patient data" ] || fail "PATIENTS.DAT was touched"
[ -x "$target/ZEB/zeb4" ] || fail "zeb4 is gone after the second install"

# A disk that fills during the copy: a file size limit makes the copy's
# writes come up short. The run-time error ends the install, and the partial
# copy is erased.
rm -rf "$target/ZEB"
tmux -u -L "$sock" -f /dev/null new-session -d -s full -x 80 -y 25 -c "$work" \
  "trap '' XFSZ; ulimit -f 1024; ZEB_DRIVE_A='$dist' ZEB_DRIVE_C='$target' '$dist/zebinst';
   echo \$? >'$work/rc.full'; sleep 60"
wait_for full "ZEB Version 4.0 Install Program"
key full Escape
wait_for full "Runtime error 101 at 0000:0000."
wait_rc full 101
[ -e "$target/ZEB/ZEB.EXE" ] && fail "a partial copy of ZEB.EXE was left behind"
[ -e "$target/ZEB/zeb4" ] && fail "zeb4 was installed from a partial copy"

# A pane smaller than 80 x 25.
install small 60 20
wait_for small "at least 80 columns and 25 lines"
wait_rc small 1

[ "$failures" -eq 0 ] && echo "all zebinst terminal checks passed"
exit $((failures > 0))
