#!/usr/bin/env bash
# The terminal backend on a real terminal: pckeys runs in a tmux pane; keys and
# mouse reports go in through tmux, the pane's text comes back, and the
# terminal's settings must be the same after every way out.
#   tmux_smoke_test.sh PATH/TO/pckeys
set -u
pckeys=$(readlink -f "$1")
work=$(mktemp -d)
runs=0
sock=
failures=0
trap 'for i in $(seq $runs); do tmux -L "pckeys$$-$i" kill-server 2>/dev/null; done; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

launch=  # a command that runs the program, when not the shell's exec
start() {  # start COLS ROWS
  rm -f "$work"/rc "$work"/pid "$work"/before "$work"/after
  [ -n "$sock" ] && tmux -L "$sock" kill-server 2>/dev/null
  # A server of its own each time: a new session must not meet a server still going down.
  runs=$((runs + 1))
  sock="pckeys$$-$runs"
  tmux -u -L "$sock" -f /dev/null new-session -d -x "$1" -y "$2" \
    "stty -g >'$work/before'; COMSPEC='$work/shell' sh -c 'echo \$\$ >\"$work/pid\"; exec $launch \"$pckeys\"' 2>'$work/err';
     echo \$? >'$work/rc'; stty -g >'$work/after'; sleep 60"
}

wait_for() {  # wait_for TEXT: the pane shows TEXT within 20 s (a loaded machine is slow)
  for _ in $(seq 200); do
    tmux -u -L "$sock" capture-pane -p | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the screen never showed \"$1\""
  tmux -u -L "$sock" capture-pane -p | sed 's/^/  | /'
  return 1
}

wait_exit() {  # wait_exit CODE: the program ended with CODE, the terminal as it was
  for _ in $(seq 200); do [ -s "$work/after" ] && break; sleep 0.1; done
  [ -s "$work/after" ] || { fail "the program did not end"; return; }
  [ "$(cat "$work/rc")" = "$1" ] || fail "exit code $(cat "$work/rc"), wanted $1"
  cmp -s "$work/before" "$work/after" || fail "stty -g changed: $(cat "$work/before") -> $(cat "$work/after")"
}

key() { tmux -L "$sock" send-keys "$@"; }

# Keys and the mouse, then Esc Esc.
start 100 30
wait_for "mouse: present"
n=0
check() {  # check EXPECTED tmux-send-keys-args...
  local want=$1; shift
  key "$@"; n=$((n + 1))
  wait_for "key $n: $want"
}
check "3B00 F1" F1
check "5F00 Ctrl-F2" -l $'\e[1;5Q'
check "6900 Alt-F2" -l $'\e[1;3Q'
check "2D00 Alt-X" M-x
check "2E03 Ctrl-C" C-c
check "1F13 Ctrl-S" C-s
check "1011 Ctrl-Q" C-q
check "2C1A Ctrl-Z" C-z
check "1C0D Enter" Enter
check "4800 Up" Up
check "7300 Ctrl-Left" -l $'\e[1;5D'
check "8400 Ctrl-PgUp" -l $'\e[5;5~'
check "0082 0082" -l "é"
check "011B Esc" Escape
check "0E08 Backspace" BSpace
check "0000 Ctrl-Break" -l $'\x1c'
key -l $'\e[<0;10;3M\e[<0;10;3m'
wait_for "button 0 pressed at row 3 col 10"
wait_for "♦"  # the soft pointer, where the click left it
key Escape; sleep 0.2; key Escape
wait_exit 0

# The command processor gets the terminal as it was, and the screen comes back.
cat >"$work/shell" <<SHELL
#!/bin/sh
stty -g >"$work/child_stty"
echo "the child runs"
read answer
# A stop and a continue while the child runs leave the terminal to the child.
kill -TSTP \$PPID; sleep 0.2; kill -CONT \$PPID; sleep 0.2
stty -g >"$work/child_stty_after"
exit 7
SHELL
chmod +x "$work/shell"
start 100 30
wait_for "mouse: present"
key F4
wait_for "the child runs"
cmp -s "$work/before" "$work/child_stty" || fail "the child got other terminal settings"
key -l "yes"; key Enter
wait_for "shell: exit code 7"
cmp -s "$work/before" "$work/child_stty_after" || fail "a stop took the terminal from the child"
wait_for "mouse: present"
tmux -u -L "$sock" capture-pane -p | grep -q "the child runs" && fail "the screen was not repainted"
key Escape; sleep 0.2; key Escape
wait_exit 0

# Ctrl-Break with the check on ends with 255.
start 100 30
wait_for "mouse: present"
key F2
wait_for "Ctrl-Break check: on"
key -l $'\x1c'
wait_exit 255

# SIGTERM ends through the exit chain and gives the terminal back.
start 100 30
wait_for "mouse: present"
kill -TERM "$(cat "$work/pid")"
wait_exit 143

# SIGINT from outside is Ctrl-Break; with the check on it ends with 255.
start 100 30
wait_for "mouse: present"
key F2
wait_for "Ctrl-Break check: on"
kill -INT "$(cat "$work/pid")"
wait_exit 255

# A stop from outside stops the program with the terminal given back; going on,
# it takes the terminal again, and its end still leaves it as it was. A tmux
# pane's own process group is orphaned, where the system drops stops: the
# program runs as the foreground job of a group of its own, as under a shell.
cat >"$work/job.pl" <<'PERL'
use POSIX;
my $pidfile = shift;
$SIG{TTOU} = 'IGNORE';
my $pid = fork();
if ($pid == 0) {
  setpgid(0, 0);
  tcsetpgrp(0, getpid());
  $SIG{TTOU} = 'DEFAULT';
  open(my $f, '>', $pidfile); print $f "$$\n"; close $f;  # before the program can draw
  exec @ARGV;
  POSIX::_exit(127);
}
waitpid($pid, 0);
tcsetpgrp(0, getpgrp());
exit(WIFEXITED($?) ? WEXITSTATUS($?) : 128 + WTERMSIG($?));
PERL
launch="perl $work/job.pl $work/pid"
start 100 30
launch=
wait_for "mouse: present"
pid=$(cat "$work/pid")
tty=$(tmux -L "$sock" display-message -p '#{pane_tty}')
kill -TSTP "$pid"
state=
for _ in $(seq 50); do
  state=$(ps -o stat= -p "$pid" | cut -c1)
  [ "$state" = T ] && break
  sleep 0.1
done
[ "$state" = T ] || fail "SIGTSTP did not stop the program (state $state)"
[ "$(stty -g -F "$tty")" = "$(cat "$work/before")" ] || fail "stopped, the terminal kept raw settings"
kill -CONT "$pid"
key F1
wait_for "key 1: 3B00 F1"
key Escape; sleep 0.2; key Escape
wait_exit 0
tmux -u -L "$sock" capture-pane -p | grep -q "pckeys  Esc Esc" && fail "the program's screen stayed"

# A crash still gives the terminal back.
start 100 30
wait_for "mouse: present"
kill -SEGV "$(cat "$work/pid")"
wait_exit 139

# A terminal that is too small gets a message.
start 60 20
for _ in $(seq 50); do [ -s "$work/after" ] && break; sleep 0.1; done
grep -q "at least 80 columns and 25 lines; this one has 60 columns and 20 lines" "$work/err" ||
  fail "no message for a small terminal: $(cat "$work/err")"
wait_exit 1

[ "$failures" -eq 0 ] && echo "all terminal checks passed"
exit $((failures > 0))
