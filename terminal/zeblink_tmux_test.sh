#!/usr/bin/env bash
# ZEBLINK end to end on a real terminal: zeblink runs in a tmux pane of
# 80 x 25 with COM2 on linesim's modem stand-in; F3 dials, the stand-in
# answers CONNECT and bridges to a shell on a pty of its own, and the files
# move with the real peers (sz, rz, rb, C-Kermit) started in that shell.
# Every wait is bounded.
#   zeblink_tmux_test.sh BIN_DIR     the folder holding zeblink and linesim
set -u
bin=$(readlink -f "$1")
work=$(mktemp -d)
mkdir "$work/local" "$work/peer"
sock="zeblink-$$"
failures=0
linesim_pid=
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null
  [ -n "$linesim_pid" ] && kill "$linesim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

for peer in sz rz rb kermit tmux; do
  command -v "$peer" >/dev/null || { echo "SKIP: $peer is not installed"; exit 0; }
done

wait_seconds=30
source "$(dirname "$(readlink -f "$0")")/../tests/tmux_helpers.sh"
type_line() { key -l "$1"; key Enter; }
# The far shell is back at its prompt: its output (not the echo of the
# command line) shows the marker.
ready() { type_line "echo ready-\$(($1 * 1000))"; wait_for "ready-$(($1 * 1000))"; }
# Runs COMMAND in the far shell and waits for TEXT, which the far program
# shows once it is ready for the transfer (its first protocol bytes). The
# window is cleared first, so what an earlier program showed cannot count.
far_start() {  # far_start COMMAND TEXT
  type_line "printf '\\033[2J\\033[H%s\\n' cleared-\$((6 * 7))"
  wait_for "cleared-42"
  type_line "$1"
  wait_for "$2"
}
# The first protocol bytes of the lrzsz programs: sz's ZRQINIT header, rz's
# ZRINIT header and rb's first C after its banner.
sz_ready="B00000000000000"
rz_ready="B0100"
rb_ready="waiting to receive.C"
goldens=$(dirname "$(readlink -f "$0")")/../tests/golden/terminal
# The pane comes to show the glyphs of a golden screen of the headless tests.
same_screen() {
  local want
  want=$(head -25 "$goldens/$1.txt" | sed 's/ *$//')
  for _ in $(seq $((wait_seconds * 10))); do
    [ "$(screen | sed 's/ *$//')" = "$want" ] && return 0
    sleep 0.1
  done
  fail "the pane differs from the golden screen $1"
  screen | sed 's/^/  | /'
}
same() { cmp -s "$1" "$2" || fail "$3: $1 and $2 differ"; }

head -c 300000 /dev/urandom > "$work/peer/down.bin"
head -c 200000 /dev/urandom > "$work/local/up.bin"
head -c 50000 /dev/urandom > "$work/local/yup.bin"
head -c 120000 /dev/urandom > "$work/local/kup.bin"
head -c 90000 /dev/urandom > "$work/peer/kdown.bin"
mkdir "$work/peer/sub"
echo "from the peer" > "$work/peer/sub/evil.txt"
echo "the practice's own" > "$work/local/PATIENTS.DAT"
echo "the peer's version" > "$work/peer/PATIENTS.DAT"

# The modem stand-in with the given options: its pty in $dev, its process
# in $linesim_pid, its events in $work/NAME.err.
start_linesim() {  # start_linesim NAME OPTION...
  local name=$1
  shift
  "$bin/linesim" -v --modem --timeout 300 "$@" > "$work/$name.out" 2> "$work/$name.err" &
  linesim_pid=$!
  for _ in $(seq $((wait_seconds * 10))); do [ -s "$work/$name.out" ] && break; sleep 0.1; done
  dev=$(head -1 "$work/$name.out")
  [ -n "$dev" ] || { echo "FAIL: linesim gave no pty"; exit 1; }
}

# The far shell: a cooked tty (Enter ends a line), its prompt on the line.
start_linesim linesim --peer "cd $work/peer && stty sane && PS1='peer> ' exec /bin/sh -i 2>&1"

tmux -L "$sock" new-session -d -x 80 -y 25 \
  "cd $work/local && ZEB_COM2=$dev $bin/zeblink; echo \"exit=\$?\"; stty -a | grep -q ' icanon' && echo mode=cooked; sleep 60" 
wait_for "COM2 Open at 1200 N 8 1 DTR = On  RTS = On  ANSI is ON"
wait_for "F1 Help"
same_screen main
for screen_key in "F1 help" "F2 port_parameters" "F5 options" "PPage protocol_picker"; do
  set -- $screen_key
  key "$1"
  same_screen "$2"
  esc
  same_screen main
done

key F3
wait_for "Enter number to dial:"
type_line 5551234
wait_for "peer>"

# Colours from the far side come through the ANSI emulator.
type_line "printf '\\033[31mRED\\033[0m done\\n'"
wait_for "RED done"
tmux -L "$sock" capture-pane -p -e | grep -q $'\e\\[[0-9;]*9\\?1m[^\e]*RED' \
  || fail "RED did not show in red"

# F4 logs the session.
key F4
wait_for "Enter Disk Log File name:"
type_line CAP.TXT
wait_for "CAPTURE is ON"
# The marker shows only in the command's output, not in its echo.
type_line "echo captured-\$((6 * 7))"
wait_for "captured-42"
key F4
wait_for "Close the Disk Log File?"
key Enter
wait_for "CAP.TXT closed"
grep -q "captured-42" "$work/local/CAP.TXT" || fail "the capture file lacks the session"

# Zmodem from sz.
far_start "sz down.bin" "$sz_ready"
key PgDn
wait_for "Pick the Download Protocol"
key 5
wait_for "Download complete" 60
same "$work/peer/down.bin" "$work/local/down.bin" "Zmodem download"
ready 1

# Names from the peer decide only a base name here, and never one of the
# practice's files.
far_start "cd sub && sz -f ../sub/evil.txt; cd .." "$sz_ready"
key PgDn
key 5
wait_for "Download complete" 60
same "$work/peer/sub/evil.txt" "$work/local/evil.txt" "a peer name with directories"
[ -e "$work/sub" ] && fail "a peer name left the download directory"
ready 3
far_start "sz PATIENTS.DAT" "$sz_ready"
key PgDn
key 5
wait_for "Download failed:" 60
key Enter
grep -q "the practice's own" "$work/local/PATIENTS.DAT" || fail "PATIENTS.DAT was received over"
ready 4

# Zmodem to rz.
far_start "rz -y" "$rz_ready"
key PgUp
wait_for "Pick the Upload Protocol"
key 5
wait_for "ENTER FILE TO UPLOAD:"
type_line up.bin
wait_for "UPLOAD COMPLETED" 60
same "$work/local/up.bin" "$work/peer/up.bin" "Zmodem upload"
ready 2

# Kermit to and from C-Kermit (in remote mode on the far shell's line; it
# names the files it sends in upper case). A receiving C-Kermit sends nothing
# first: with the line's echo off, an S that comes before it reads the line
# is either read late or lost and sent again, never echoed back.
type_line "stty -echo; kermit -Y -i -r; stty echo"
wait_for "KERMIT READY TO RECEIVE"
key PgUp
key 6
wait_for "ENTER FILE TO UPLOAD:"
type_line kup.bin
wait_for "UPLOAD COMPLETED" 90
same "$work/local/kup.bin" "$work/peer/kup.bin" "Kermit upload"
ready 5
# A sending C-Kermit's S packet.
far_start "kermit -Y -i -s kdown.bin" "@-#Y"
key PgDn
key 6
wait_for "Download complete" 90
same "$work/peer/kdown.bin" "$work/local/KDOWN.BIN" "Kermit download"
ready 6

# Ymodem to rb.
far_start "rb -y" "$rb_ready"
key PgUp
key 3
wait_for "ENTER FILE TO UPLOAD:"
type_line yup.bin
wait_for "UPLOAD COMPLETED" 60
same "$work/local/yup.bin" "$work/peer/yup.bin" "Ymodem upload"
# rb ends without taking the end of the batch, whose block then goes to the
# far shell as a line of its own: the shell is back once it has refused it.
key Enter
ready 7

# F6 hangs up, and the stand-in sees it.
key F6
wait_for "Hangup Modem?"
key Enter
for _ in $(seq $((wait_seconds * 10))); do grep -q "ATH" "$work/linesim.err" && break; sleep 0.1; done
grep -q "ATH" "$work/linesim.err" || fail "the modem stand-in saw no hang-up"
# Keys typed while the modem object waits for its reply would go to the
# port's abort procedure: wait for the stand-in's answer to the hang-up.
for _ in $(seq $((wait_seconds * 10))); do sed -n '/ATH/,$p' "$work/linesim.err" | grep -q reply && break; sleep 0.1; done
sleep 0.5

# Alt-X leaves with exit code 0 and the terminal as it was.
key M-x
wait_for "Return to ZEB v 4.0 for SURE?"
key y
wait_for "exit=0"
wait_for "mode=cooked" || fail "the terminal was not given back in its normal mode"

# The status window part-way through an upload, against the headless golden
# screen in glyphs and colours. The line is held to 2400 bits/s, so the
# upload lasts at least the 2:47 that the window estimates and is caught
# while it runs; what moves on from one moment to the next (bytes and blocks
# done and remaining, times, rates, the bar) is left out of the comparison
# and checked for agreement instead, as are the errors, which depend on when
# the first C of the receiver came. Esc then cancels the upload.
tmux -L "$sock" kill-server 2>/dev/null
kill "$linesim_pid" 2>/dev/null
wait "$linesim_pid" 2>/dev/null
mkdir "$work/slow"
head -c 40000 /dev/urandom > "$work/local/report.txt"
start_linesim linesim2 --baud 2400 --peer "cd $work/slow && exec rx -c report.txt"
tmux -L "$sock" new-session -d -x 80 -y 25 \
  "cd $work/local && ZEB_COM2=$dev $bin/zeblink; echo \"exit=\$?\"; sleep 60"
wait_for "COM2 Open at 1200 N 8 1"
key F3
wait_for "Enter number to dial:"
type_line 5551234
# The terminal loop runs again (so keys are no longer read by the dial's
# wait) once rx's first C shows in the terminal window.
for _ in $(seq 600); do screen | sed -n 2p | grep -q '^C' && break; sleep 0.1; done
key PPage
wait_for "Pick the Upload Protocol"
key 2
wait_for "ENTER FILE TO UPLOAD:"
type_line report.txt
wait_for "Sending File" 60
# Cells of the pane by column (the frame's glyphs are several bytes each).
cells() { perl -CS -ne "print substr(\$_, $2 - 1, $3) if \$. == $1"; }
for _ in $(seq 1200); do
  blocks=$(screen | cells 7 60 8 | tr -d ' ')
  [ -n "$blocks" ] && [ "$blocks" -ge 1 ] 2>/dev/null && break
  sleep 0.1
done
tmux -L "$sock" capture-pane -p -e -N > "$work/status.pane"
perl "$(dirname "$(readlink -f "$0")")/../tests/pane_golden.pl" \
  "$goldens/status_window_upload.txt" 4 22 10 69 \
  5:60:8 6:60:8 7:60:8 8:60:8 10:60:8 12:59:9 13:28:8 13:60:8 14:28:8 16:28:40 \
  < "$work/status.pane" \
  || { fail "the status window differs from the golden screen status_window_upload"
       sed 's/\x1b\[[0-9;]*m//g; s/^/  | /' "$work/status.pane"; }
plain=$(sed 's/\x1b\[[0-9;]*m//g' "$work/status.pane")
sent=$(echo "$plain" | cells 5 60 8 | tr -d ' ')
left=$(echo "$plain" | cells 6 60 8 | tr -d ' ')
blocks=$(echo "$plain" | cells 7 60 8 | tr -d ' ')
[ "$((sent + left))" -eq 40000 ] && [ "$blocks" -ge 1 ] && [ "$sent" -eq "$((blocks * 1024))" ] \
  || fail "the status window's counts disagree: sent $sent, remaining $left, blocks $blocks"
esc
wait_for "UPLOAD FAILED:" 60
key Enter
key M-x
wait_for "Return to ZEB v 4.0 for SURE?"
key y
wait_for "exit=0"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "zeblink end to end: all passed"
