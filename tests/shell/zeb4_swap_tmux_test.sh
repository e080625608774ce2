#!/usr/bin/env bash
# The terminal program from ZEB4's menu on a real terminal: TElecommunications
# in a tmux pane of 80 x 25 runs, with ZEB4 swapped out, first a stand-in
# beside a copy of zeb4 (it reports what it found and misbehaves on request),
# then the real zeblink beside zeb4. The child shows on the screen; when it
# ends the menu is back and repainted, and when ZEB4 ends the terminal's
# settings are as they were. Every wait is bounded.
#   zeb4_swap_tmux_test.sh PATH/TO/zeb4   (zeblink and linesim beside it)
set -u
zeb4=$(readlink -f "$1")
bin=$(dirname "$zeb4")
work=$(mktemp -d)
mkdir "$work/practice" "$work/bin"
sock="zeb4-swap-$$"
failures=0
linesim_pid=
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null
  [ -n "$linesim_pid" ] && kill "$linesim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$(readlink -f "$0")")/../tmux_helpers.sh"
wait_file() {  # wait_file PATH: PATH exists and is not empty within 20 s
  for _ in $(seq 200); do [ -s "$1" ] && return 0; sleep 0.1; done
  fail "$1 never came"
  return 1
}
bar="Accounting Communications  Notes  Patients PRinting Therapists Utils Exit"

# Starts zeb4 ($1) in the practice directory with the settings in $2; its
# process id lands in $work/zeb4.pid, its exit code in $work/rc.
# Each start is in a new practice, where the first user signs on as provider
# 1 and adds the first therapist before the menu comes up.
start() {
  rm -f "$work/rc" "$work/before" "$work/after"
  rm -rf "$work/practice"
  mkdir "$work/practice"
  tmux -u -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$work/practice" \
    "stty -g >'$work/before'; env $2 sh -c 'echo \$\$ >\"$work/zeb4.pid\"; exec \"$1\"';
     echo \$? >'$work/rc'; stty -g >'$work/after'; sleep 60"
  first_sign_on 1
  wait_for "$bar"
}
# The terminal program: Communications > TElecommunications.
telecommunications() { key c; key e; }
# Waits for zeb4 to end with exit code $1 and the terminal as it was.
ended_with() {
  if wait_file "$work/after"; then
    [ "$(cat "$work/rc")" = "$1" ] || fail "exit code $(cat "$work/rc"), wanted $1"
    cmp -s "$work/before" "$work/after" ||
      fail "stty -g changed: $(cat "$work/before") -> $(cat "$work/after")"
  fi
  tmux -L "$sock" kill-server 2>/dev/null
}
# Exit > Return to Exit, from the submenu the selection came back to.
leave() {
  esc
  key x
  wait_for "Return to Exit"
  key Enter
}
back_at_menu() {
  wait_for "$bar" || return
  screen | grep -qF "STAND-IN" && fail "the menu was not repainted over the child's screen"
  [ -e "$work/practice/JUNK.SWP" ] && fail "JUNK.SWP was left behind"
}

# --- the stand-in, swapped to the disk -------------------------------------
cp "$zeb4" "$work/bin/zeb4"
cat >"$work/bin/zeblink" <<STUB
#!/bin/sh
echo \$\$ >"$work/child.pid"
stat -c '%a %s' JUNK.SWP >"$work/swp" 2>&1
stty -a >"$work/child-stty"
echo "STAND-IN TERMINAL PROGRAM"
IFS= read -r line
[ "\$line" = raw ] && stty raw -echo
exit 3
STUB
chmod +x "$work/bin/zeblink"

start "$work/bin/zeb4" "ZEB_EMS_KB=0"
telecommunications
wait_for "STAND-IN TERMINAL PROGRAM"
screen | head -1 | grep -qF "Loading Communications Program..." ||
  fail "the child did not start below \"Loading Communications Program...\": $(screen | head -1)"
wait_file "$work/child-stty"
grep -q ' icanon' "$work/child-stty" || fail "the child got the terminal in raw mode"
grep -q '^600 [0-9]' "$work/swp" || fail "JUNK.SWP was not there for the child, owner-only: $(cat "$work/swp")"
# It leaves the terminal raw and ends with a code ZEB4 does not look at.
key -l raw
key Enter
back_at_menu

# Killed outright, the child still gives the menu back.
rm -f "$work/child.pid"
telecommunications
wait_for "STAND-IN TERMINAL PROGRAM"
wait_file "$work/child.pid" && kill -9 "$(cat "$work/child.pid")"
back_at_menu

# The menu still works after both, and Exit ends as always.
leave
ended_with 0

# SIGTERM or SIGHUP to ZEB4 while the child runs ends the child, then ZEB4,
# with no swap file left and the terminal as it was.
# Ended while the terminal is still there, if perhaps not yet reaped by
# whoever inherited it.
alive() { ps -o stat= -p "$1" 2>/dev/null | grep -qv '^Z'; }
for sig in TERM HUP; do
  start "$work/bin/zeb4" "ZEB_EMS_KB=0"
  rm -f "$work/child.pid"
  telecommunications
  wait_for "STAND-IN TERMINAL PROGRAM"
  wait_file "$work/child.pid" && kill -"$sig" "$(cat "$work/zeb4.pid")"
  wait_file "$work/after"
  for _ in $(seq 50); do alive "$(cat "$work/child.pid")" || break; sleep 0.1; done
  alive "$(cat "$work/child.pid")" && fail "the child outlived ZEB4 after SIG$sig"
  ended_with $((128 + $(kill -l "$sig")))
  [ -e "$work/practice/JUNK.SWP" ] && fail "JUNK.SWP was left behind after SIG$sig"
done

# --- the real zeblink, swapped to expanded memory --------------------------
"$bin/linesim" --modem --timeout 300 >"$work/linesim.out" 2>"$work/linesim.err" &
linesim_pid=$!
for _ in $(seq 50); do [ -s "$work/linesim.out" ] && break; sleep 0.1; done
dev=$(head -1 "$work/linesim.out")
[ -n "$dev" ] || { echo "FAIL: linesim gave no pty"; exit 1; }

start "$zeb4" "ZEB_COM2=$dev"
telecommunications
wait_for "F1 Help" 30
key M-x
wait_for "Return to ZEB v 4.0 for SURE?"
key y
wait_for "$bar"
screen | grep -qF "F1 Help" && fail "the menu was not repainted over zeblink's screen"
leave
ended_with 0

[ "$failures" -eq 0 ] && echo "all zeb4 terminal-program checks passed"
exit $((failures > 0))
