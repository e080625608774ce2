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

# The first user of an empty practice signs on as provider $1 and adds the
# first therapist, Ann Smith, with the title $2 when one is given; the
# therapist list is left, so the main menu comes up next.
first_sign_on() {
  wait_for "You are the 1st system user" 60
  key "$1"
  wait_for "Create New Data File? (Y/N)"
  key y
  wait_for "First Step in Adding a New Therapist Record..  Press any key."
  key Space
  wait_for "<Esc> ends entry"
  key -l "Ann"
  key Enter
  key -l "Smith"
  key Enter
  [ -n "${2:-}" ] && key -l "$2"
  esc
  wait_for "Store record? (Y/N)"
  key y
  wait_for "$1     Smith, Ann${2:+          $2}"
  esc
}

# From the main menu, Patients > Add New Patient in a practice without a
# patient file: the file is created and the first entry page comes up.
open_first_patient_add() {
  esc
  key p
  key A
  wait_for "Data file does not exist. Create new? (Y/N)"
  key y
  wait_for "No Patient Records Found For Provider"
  key Space
  wait_for "<PgDn> exits this page"
}
