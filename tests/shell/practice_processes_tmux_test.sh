#!/usr/bin/env bash
# Two zeb4 processes on one practice, and a zeb4 killed with SIGKILL, each on
# a real terminal (tmux panes of 80 x 25):
#  - while one zeb4 shows the patient list, a second one asking for the list
#    gets the lock question; N asks again while the file is held, and once
#    the first has left the list, N opens it;
#  - a zeb4 killed right after it acknowledged its third add leaves PATIENTS
#    unclean: the next start offers the rebuild, after which every patient
#    acknowledged is there and kfutil verify passes.
# Every wait is bounded and waits for what the screen shows.
#   practice_processes_tmux_test.sh PATH/TO/zeb4 PATH/TO/kfutil
set -u
zeb4=$(readlink -f "$1")
kfutil=$(readlink -f "$2")
work=$(mktemp -d)
mkdir "$work/practice"
sock="zeb4p-$$"
failures=0
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
screen() { tmux -u -L "$sock" capture-pane -p -t "$1"; }
wait_for() {  # wait_for WINDOW TEXT: the pane shows TEXT within 30 s
  for _ in $(seq 300); do
    screen "$1" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  fail "window $1 never showed \"$2\""
  screen "$1" | sed 's/^/  | /'
  exit 1
}
key() { tmux -L "$sock" send-keys -t "$@"; }
esc() { key "$1" Escape; sleep 0.3; }
start() {  # start WINDOW: zeb4 in the practice, signed on as provider 3
  tmux -u -L "$sock" new-window -d -n "$1" -c "$work/practice" \
    "echo \$\$ >'$work/pid.$1'; exec '$zeb4'"
  wait_for "$1" "Enter Provider #:"
  key "$1" 3
  wait_for "$1" "Press Any Key to Begin"
  key "$1" Space
  wait_for "$1" "Accounting Communications  Notes  Patients PRinting"
}
add_patient() {  # add_patient WINDOW LAST: one add from the list in add mode
  key "$1" Enter
  wait_for "$1" "<PgDn> exits this page"
  key "$1" -l "Ann"
  key "$1" Enter
  key "$1" -l "$2"
  for _ in 1 2 3 4 5 6 7 8; do key "$1" NPage; done
  wait_for "$1" "Store New Record? (Y/N)"
  key "$1" y
  wait_for "$1" "$2, Ann"
}

# The practice: provider 3, made by a headless run.
cat >"$work/script" <<'SCRIPT'
keys 3
wait 10
keys y
key Space
keys Ann
key Enter
keys Smith
key Esc
wait 10
keys y
key Esc
key Esc
keys xR
SCRIPT
(cd "$work/practice" && ZEB_HEADLESS="$work/script" timeout 60 "$zeb4" 2>"$work/stderr") ||
  { fail "the practice could not be made"; cat "$work/stderr"; exit 1; }

tmux -u -L "$sock" -f /dev/null new-session -d -s main -x 80 -y 25 "sleep 600"

# Two processes: A holds PATIENTS while its list shows.
start a
start b
key a p
key a A
wait_for a "Data file does not exist. Create new? (Y/N)"
key a y
wait_for a "No Patient Records Found For Provider"
key a Space
wait_for a "<PgDn> exits this page"
key a -l "Ann"
key a Enter
key a -l "Adams"
for _ in 1 2 3 4 5 6 7 8; do key a NPage; done
wait_for a "Store New Record? (Y/N)"
key a y
wait_for a "Adams, Ann"
key b p
key b A
wait_for b "A lock prevents access; Abort = (Y)  Try again = (N) (Y/N)"
key b n
sleep 0.5  # nothing is released in the meantime: the question stays
wait_for b "A lock prevents access; Abort = (Y)  Try again = (N) (Y/N)"
esc a
wait_for a "Accounting Communications  Notes  Patients PRinting"
key b n
wait_for b "Adams, Ann"
esc b
wait_for b "Accounting Communications  Notes  Patients PRinting"
esc b
key b x
wait_for b "Return to Exit"
key b Enter
esc a
key a x
wait_for a "Return to Exit"
key a Enter
for _ in $(seq 100); do tmux -L "$sock" list-windows | grep -q ' [ab]' || break; sleep 0.1; done
"$kfutil" verify "$work/practice/PATIENTS" >/dev/null 2>&1 || fail "kfutil verify after the two processes"

# SIGKILL right after the third acknowledged add.
start c
key c p
key c A
wait_for c "Add Patient Record Mode"
add_patient c Baker
add_patient c Clark
add_patient c Doyle
kill -9 "$(cat "$work/pid.c")"
start d
key d p
key d m
wait_for d "Index file defective. Rebuild it? (Y/N)"
key d y
wait_for d "Record Modification Mode"
for name in "Adams, Ann" "Baker, Ann" "Clark, Ann" "Doyle, Ann"; do
  screen d | grep -qF "$name" || fail "$name is gone after the rebuild"
done
esc d
wait_for d "Accounting Communications  Notes  Patients PRinting"
esc d
key d x
wait_for d "Return to Exit"
key d Enter
for _ in $(seq 100); do tmux -L "$sock" list-windows | grep -q ' d' || break; sleep 0.1; done
"$kfutil" verify "$work/practice/PATIENTS" >"$work/verify" 2>&1 ||
  { fail "kfutil verify after the rebuild"; cat "$work/verify"; }

[ "$failures" -eq 0 ] && echo "all practice process checks passed"
exit $((failures > 0))
