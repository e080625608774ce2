#!/usr/bin/env bash
# The clinical note keeper on a real terminal: zeb4 runs in a tmux pane of
# 80 x 25; from the main menu the notes item opens a patient's notes file,
# a note is typed with the stamp through the keys terminals like to keep for
# themselves (Ctrl-S, Ctrl-Q, Ctrl-Z, Ctrl-\), each checked on the screen or
# in the saved bytes to have reached its command, saved and left; the file
# must hold the expected bytes, and the second save must keep the first
# text as NAME.BAK. Every wait is bounded.
#   notes_tmux_test.sh PATH/TO/zeb4
set -u
zeb4=$(readlink -f "$1")
work=$(mktemp -d)
mkdir "$work/practice"
sock="notes-$$"
failures=0
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT

source "$(dirname "$(readlink -f "$0")")/../tmux_helpers.sh"

wait_row() {  # wait_row ROW TEXT: row ROW of the pane shows TEXT in time
  for _ in $(seq $((${wait_seconds:-20} * 10))); do
    screen | sed -n "$1p" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  fail "row $1 never showed \"$2\""
  screen | sed 's/^/  | /'
  return 1
}

# Starts zeb4 and signs on as provider 3: the first time as the practice's
# first user, who adds the therapist; later by the provider number.
start() {
  rm -f "$work/rc"
  tmux -u -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$work/practice" \
    "env -u COMSPEC '$zeb4'; echo \$? >'$work/rc'; sleep 60"
  if [ "$1" = first ]; then
    first_sign_on 3 PhD
  else
    wait_for "Please enter your provider number" 60
    key 3
    key Enter
  fi
  wait_for "Accounting Communications  Notes  Patients PRinting"
}
quit() {  # Exit > Return to Exit, and the session with it
  esc
  key x
  wait_for "Return to Exit"
  key Enter
  for _ in $(seq 100); do [ -f "$work/rc" ] && break; sleep 0.1; done
  [ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "zeb4 did not end with 0"
  tmux -L "$sock" kill-server 2>/dev/null
}
open_notes() {
  key n
  wait_for "Patient Case Notes"
  key Enter
  wait_for "File:"
  key -l "smith.txt"
  key Enter
  wait_for "SMITH.TXT     Line: 1"
}

start first
open_notes
# Each key a terminal likes to keep for itself must reach its command:
# Ctrl-S moves left (a word goes in before "today"),
key -l "Seen today"
key C-s C-s C-s C-s C-s
key -l "was "
wait_for "Seen was today"
# Ctrl-Q is a prefix (shown while pending) and ^Q ^D goes to the line end,
key C-q
wait_for "^Q"
key C-d
wait_for "Line: 1     Col: 15"
key Enter
key F4
wait_for "Clinical Note Entered:"
# Ctrl-Z scrolls the text up one row: the stamp's line is the top row,
key C-z
wait_row 3 "Clinical Note Entered:"
# and Ctrl-\ (Ctrl-Break) is a key the editor has no command for: it
# neither types a character nor ends ZEB4, and typing goes on behind it.
key 'C-\'
key -l "."
wait_row 3 "m."
key C-k
wait_for "^K"
key C-x
wait_for "Accounting Communications  Notes  Patients PRinting"
quit

file="$work/practice/SMITH.TXT"
if ! head -c 16 "$file" | grep -qF "Seen was today"$'\r'; then
  fail "the saved note begins $(head -c 20 "$file" | od -c | head -2)"
fi
stamp=$(tail -c +17 "$file" | head -c 56)
echo "$stamp" | grep -Eq '^[A-Z]{3} [0-9]{2}, [0-9]{4} - Clinical Note Entered: [A-Z]{3} at [0-9]{2}:[0-9]{2}:[0-9]{2} [ap]m$' \
  || fail "the stamp reads \"$stamp\""
[ "$(tail -c +73 "$file" | od -An -tx1 | tr -d ' ')" = 2e1a ] \
  || fail "the stamp is not followed by the typed . and ^Z alone"
[ "$(stat -c %a "$file")" = 600 ] || fail "a new notes file is not owner-only"
first=$(od -An -tx1 "$file")

# The second session: the first text becomes SMITH.BAK.
start again
open_notes
key -l "x"
esc
wait_for "File modified. Save it?"
key y
wait_for "Accounting Communications  Notes  Patients PRinting"
quit
[ "$(od -An -tx1 "$work/practice/SMITH.BAK")" = "$first" ] || fail "SMITH.BAK is not the first text"
head -c 1 "$file" | grep -qF x || fail "the second save is not in SMITH.TXT"

[ "$failures" = 0 ] && echo "notes tmux check passed"
exit $((failures > 0))
