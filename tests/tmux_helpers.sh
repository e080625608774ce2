# Helpers of the terminal checks that drive one program in one tmux pane.
# The sourcing script sets sock (the tmux socket name) and failures=0, and
# may set wait_seconds (how long wait_for waits unless told, 20 s by
# default: a loaded machine is slow).

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

screen() { tmux -u -L "$sock" capture-pane -p; }

wait_for() {  # wait_for TEXT [SECONDS]: the pane shows TEXT in time
  for _ in $(seq $((${2:-${wait_seconds:-20}} * 10))); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the screen never showed \"$1\""
  screen | sed 's/^/  | /'
  return 1
}

key() { tmux -L "$sock" send-keys "$@"; }

# A lone Esc is told from the start of a key sequence by a pause after it.
esc() { key Escape; sleep 0.2; }
