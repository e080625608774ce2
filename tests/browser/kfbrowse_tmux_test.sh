#!/usr/bin/env bash
# The index browser on a real terminal: kfbrowse shows key 1 of a generated
# file of 1000 patients in a tmux pane; keys and mouse reports go in through
# tmux, and after each the pane must show the right 20 entries of the key
# (as kfutil dump lists them, read from the files without the engine) with
# the marker on the highlighted row; on a file of 5 the lines must move
# sideways together. Every wait is bounded; the terminal's
# settings must be the same after the program ends.
#   kfbrowse_tmux_test.sh PATH/TO/kfbrowse PATH/TO/kfutil
set -u
export LC_ALL=C.UTF-8
kfbrowse=$(readlink -f "$1")
kfutil=$(readlink -f "$2")
work=$(mktemp -d)
runs=0
sock=
failures=0
trap 'for i in $(seq $runs); do tmux -L "kfbrowse$$-$i" kill-server 2>/dev/null; done; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cd "$work" || exit 1
"$kfutil" gen PATIENTS 1000 4 >/dev/null || { echo "FAIL: kfutil gen"; exit 1; }
"$kfutil" dump PATIENTS 1 >dump.txt || { echo "FAIL: kfutil dump"; exit 1; }
# The rows as kfbrowse draws them: a marker column, the 30-character name,
# two blanks and the record number in 7 columns.
mapfile -t rows < <(awk -F'\t' '{ printf " %s  %7s\n", $1, $2 }' dump.txt)
[ "${#rows[@]}" -eq 1000 ] || { echo "FAIL: dump lists ${#rows[@]} entries"; exit 1; }

start() {  # start [NAME]: kfbrowse on NAME (PATIENTS when not given)
  rm -f rc before after
  [ -n "$sock" ] && tmux -L "$sock" kill-server 2>/dev/null
  # A server of its own each time: a new session must not meet one going down.
  runs=$((runs + 1))
  sock="kfbrowse$$-$runs"
  tmux -u -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$work" \
    "stty -g >before; '$kfbrowse' ${1:-PATIENTS} 2>err; echo \$? >rc; stty -g >after; sleep 60"
}

# List rows 3..22 without the scroll bar in column 80.
list_rows() {
  tmux -u -L "$sock" capture-pane -p | sed -n '3,22p' | sed 's/.$//; s/ *$//'
}

expected() {  # expected FIRST HIGHLIGHTED: entries FIRST.. with the marker on row HIGHLIGHTED
  local r line
  for r in $(seq 0 19); do
    line=${rows[$(($1 - 1 + r))]}
    [ $((r + 1)) -eq "$2" ] && line=">${line:1}"
    echo "$line"
  done
}

wait_rows() {  # wait_rows WHAT FIRST HIGHLIGHTED: the list shows that within 20 s (a loaded machine is slow)
  wait_list "$1: wanted entries $2.. with row $3 highlighted" "$(expected "$2" "$3")"
}

wait_list() {  # wait_list WHAT TEXT: the list rows read TEXT within 20 s
  local want=$2
  for _ in $(seq 200); do
    [ "$(list_rows)" = "$want" ] && return 0
    sleep 0.1
  done
  fail "$1"
  diff <(echo "$want") <(list_rows) | head -10 | sed 's/^/  | /'
  return 1
}

wait_exit() {  # wait_exit CODE: the program ended with CODE, the terminal as it was
  for _ in $(seq 200); do [ -s after ] && break; sleep 0.1; done
  [ -s after ] || { fail "the program did not end"; return; }
  [ "$(cat rc)" = "$1" ] || fail "exit code $(cat rc), wanted $1: $(cat err)"
  cmp -s before after || fail "stty -g changed: $(cat before) -> $(cat after)"
}

key() { tmux -L "$sock" send-keys "$@"; }
click() { key -l $'\e[<0;'"$1;$2"'M'$'\e[<0;'"$1;$2"'m'; }  # click COLUMN ROW

start
wait_rows "the first view" 1 1
key Down Down Down
wait_rows "Down three times" 1 4
key PgDn
wait_rows "PgDn" 21 4
key End
wait_rows "End" 981 20
key Home
wait_rows "Home" 1 1
click 80 23
wait_rows "a click on the down arrow" 1 2
click 80 22
wait_rows "a click on the bar's last cell" 981 20
# A cell in the middle of the bar: the entry at about 45 % of the key comes
# to the highlighted row.
click 80 12
jumped=
for _ in $(seq 200); do
  jumped=$(list_rows | sed -n '20p')
  [ "${jumped:0:1}" = ">" ] && [ "$jumped" != ">${rows[999]:1}" ] && break
  sleep 0.1
done
index=-1
for i in "${!rows[@]}"; do [ ">${rows[$i]:1}" = "$jumped" ] && index=$i && break; done
if [ "$index" -ge 350 ] && [ "$index" -le 550 ]; then
  wait_rows "a click in the middle of the bar" $((index - 18)) 20
else
  fail "a click in the middle of the bar highlighted entry $index: $jumped"
fi
key Escape
wait_exit 0

# Ctrl-Break (Ctrl-\) ends the program with exit code 255 while its check is on.
start
wait_rows "the first view again" 1 1
key -l $'\x1c'
wait_exit 255

# A file shorter than the list: the lines move sideways together, the empty
# rows below them notwithstanding.
"$kfutil" gen SHORT 5 4 >/dev/null || { echo "FAIL: kfutil gen SHORT"; exit 1; }
mapfile -t short < <("$kfutil" dump SHORT 1 | awk -F'\t' '{ printf "%s  %7s\n", $1, $2 }')
shifted() {  # shifted OFFSET: the five entries from column OFFSET on, the first highlighted
  local r marker=">"
  for r in $(seq 0 19); do
    if [ "$r" -lt 5 ]; then
      echo "$marker${short[$r]:$1}" | sed 's/ *$//'
      marker=" "
    else
      echo
    fi
  done
}
start SHORT
wait_list "the short file" "$(shifted 0)"
key Right Right
wait_list "Right twice" "$(shifted 2)"
key Left
wait_list "then Left" "$(shifted 1)"
key Escape
wait_exit 0

[ "$failures" -eq 0 ] && echo "all browser terminal checks passed"
exit $((failures > 0))
