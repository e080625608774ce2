#!/usr/bin/env bash
# A patient's account on a real terminal: zeb4 runs in a tmux pane of 80 x
# 25; a patient is added, then Accounting > Post Patient Accounts posts a
# credit by insurance and a debit and stores them, a second visit posts ten
# more debits, and the record's slots and totals in PATIENTS.DAT and the two
# transactions they pushed out to ARCHIVE.DAT are read back by a decoder of
# the file layout written here. Accounting > View Patient Accounts then
# shows the last ten transactions. Every wait is bounded.
#   accounts_tmux_test.sh PATH/TO/zeb4
set -u
zeb4=$(readlink -f "$1")
work=$(mktemp -d)
practice="$work/practice"
mkdir "$practice"
sock="accounts-$$"
failures=0
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT

source "$(dirname "$(readlink -f "$0")")/../tmux_helpers.sh"

# Today's day number (days since 1 January 1600) by the local clock, as
# zeb4 dates a posting; taken at the start and again at the end, so that a
# run across midnight may see either.
today() { echo $(($(date -u -d "$(date +%F)" +%s) / 86400 + 135140)); }
first_day=$(today)

# The used 32-byte transactions of FILE from byte OFFSET, COUNT of them, one
# a line: patient day type [paid-by] [provider] check cents.
transactions() {
  od -An -v -tu1 -j "$2" -N $(($3 * 32)) "$1" | tr -s ' ' '\n' | grep -v '^$' | awk '
    function le32(i,  v) {
      v = b[i] + b[i + 1] * 256 + b[i + 2] * 65536 + b[i + 3] * 16777216
      return v >= 2147483648 ? v - 4294967296 : v
    }
    function text(i, capacity,  n, s, k) {
      n = b[i] > capacity ? capacity : b[i]
      for (k = 1; k <= n; k++) s = s sprintf("%c", b[i + k])
      return s
    }
    # A 6-byte real in cents: exponent with bias 129 (0 is zero), a 39-bit
    # fraction from byte 1 up, the sign in the top bit of byte 5.
    function cents(i,  f, k, v) {
      if (b[i] == 0) return 0
      f = b[i + 5] % 128
      for (k = 4; k >= 1; k--) f = f * 256 + b[i + k]
      v = int((1 + f / 549755813888) * 2 ^ (b[i] - 129) * 100 + 0.5)
      return b[i + 5] >= 128 ? -v : v
    }
    { b[NR - 1] = $1 }
    END {
      for (r = 0; r * 32 < NR; r++) {
        i = r * 32
        if (le32(i) == 0 && b[i + 26] == 0) continue
        printf "%d %d %s [%s] [%s] %s %d\n", le32(i), le32(i + 4), text(i + 8, 1),
          text(i + 10, 1), text(i + 12, 2), text(i + 15, 10), cents(i + 26)
      }
    }'
}
# The nine totals of record 1 of PATIENTS.DAT (2247 bytes a record, totals
# from byte 1297): credits, debits, cancelled credits, removed debits,
# balance, due 30+, 60+, 90+, 120+, in cents.
totals() {
  od -An -v -tu1 -j $((2247 + 1297)) -N 54 "$practice/PATIENTS.DAT" | tr -s ' ' '\n' |
    grep -v '^$' | awk '
    { b[NR - 1] = $1 }
    END {
      for (t = 0; t < 9; t++) {
        i = t * 6; v = 0
        if (b[i] != 0) {
          f = b[i + 5] % 128
          for (k = 4; k >= 1; k--) f = f * 256 + b[i + k]
          v = int((1 + f / 549755813888) * 2 ^ (b[i] - 129) * 100 + 0.5)
          if (b[i + 5] >= 128) v = -v
        }
        printf "%s%d", t ? " " : "", v
      }
      print ""
    }'
}

tmux -u -L "$sock" -f /dev/null new-session -d -x 80 -y 25 -c "$practice" \
  "env -u COMSPEC '$zeb4'; echo \$? >'$work/rc'; sleep 60"
first_sign_on 3
wait_for "Accounting Communications  Notes  Patients PRinting"

# Patients > Add New Patient: Ann Smith.
open_first_patient_add
key -l "Ann"
key Enter
key -l "Smith"
for _ in 1 2 3 4 5 6 7 8; do key NPage; done
wait_for "Store New Record? (Y/N)"
key y
wait_for "3  Smith, Ann"
esc
wait_for "Add New Patient"
esc

# The search of a search-first item: the list, Enter, the last name; then
# Enter on the patient found.
find_smith() {
  wait_for "Record SEARCH with Modification/Deletion/Insertion Press Enter"
  key Enter
  wait_for "SEARCH (Last Name):"
  key -l "Smith"
  key Enter
  wait_for "3  Smith, Ann"
  key Enter
}

# Back from any submenu to the bar (Esc on the bar only redraws).
to_bar() { esc; esc; esc; }

# Accounting > Post Patient Accounts > Individual Accounts: the search,
# the list, the accounting screen of the patient found.
post_visit() {
  to_bar
  key a
  wait_for "Post Patient Accounts"
  key p
  wait_for "Uses SEARCH utility to find Individual Account to Post Transactions"
  key i
  find_smith
  wait_for "ACCOUNTING ENTRY SCREEN"
}
store_visit() {
  esc
  wait_for "Store Changed data? (Y/N)"
  key y
  wait_for "3  Smith, Ann"
  esc
  wait_for "Post Patient Accounts"
}

post_visit
# A credit of 50.00 by insurance with check 1234, dated today.
key c
key -l "50"
key Enter
key -l "1234"
key Enter
key i
key Enter
wait_for "CREDIT BAL"
# A debit of 65.00.
key d
key -l "65"
key Enter
key Enter
wait_for "Current Balance: 15.00   DEBIT BAL"
store_visit

post_visit
wait_for "Current Balance: 15.00   DEBIT BAL"
for n in 1 2 3 4 5 6 7 8 9 10; do
  key d
  key -l "$n"
  key Enter
  key Enter
done
wait_for "Current Balance: 70.00   DEBIT BAL"
store_visit

# The record: ten debits of 10.00 down to 1.00 (newest first) in its slots;
# credits 50.00, debits 120.00, balance 70.00, all of it current.
last_day=$(today)
slots=$(transactions "$practice/PATIENTS.DAT" $((2247 + 977)) 10)
want_slots=""
for n in 10 9 8 7 6 5 4 3 2 1; do want_slots+="3000 DAY D [X] [3 ] NONE ${n}00"$'\n'; done
for day in "$first_day" "$last_day"; do
  [ "$slots"$'\n' = "${want_slots//DAY/$day}" ] && break
  [ "$day" = "$last_day" ] && fail "the record's slots are:"$'\n'"$slots"
done
[ "$(totals)" = "5000 12000 0 0 7000 0 0 0 0" ] || fail "the record's totals are $(totals)"
# ARCHIVE.DAT: the credit and the first debit, in the order they left.
archive=$(transactions "$practice/ARCHIVE.DAT" 0 100)
for day in "$first_day" "$last_day"; do
  [ "$archive" = "3000 $day C [I] [3 ] 1234 5000"$'\n'"3000 $day D [X] [3 ] NONE 6500" ] && break
  [ "$day" = "$last_day" ] && fail "ARCHIVE.DAT holds:"$'\n'"$archive"
done
[ "$(stat -c %s "$practice/ARCHIVE.DAT")" = 64 ] || fail "ARCHIVE.DAT is not two records long"

# Accounting > View Patient Accounts > Individual Accounts: the view.
to_bar
key a
wait_for "View Patient Accounts"
key v
wait_for "Uses SEARCH utility to find individual account to View"
key i
find_smith
wait_for "Press Any Key to Continue..."
view=$(screen)
grep -qF "Last TEN (10) Patient Transactions Below" <<<"$view" || fail "no title on the view"
[ "$(grep -c "^ 3000 ..\/..\/..  Debit Entered                Provider 3        NONE" <<<"$view")" = 10 ] ||
  fail "the view does not list the ten debits:"$'\n'"$view"
grep -qF "Total Debits  =     120.00" <<<"$view" || fail "no debit total on the view"
grep -qF "Total Credits =      50.00" <<<"$view" || fail "no credit total on the view"
grep -qF "DEBIT BALANCE:        70.00" <<<"$view" || fail "no balance on the view"
key Space
wait_for "3  Smith, Ann"
esc

# Exit > Return to Exit.
wait_for "View Patient Accounts"
to_bar
key x
wait_for "Return to Exit"
key Enter
for _ in $(seq 100); do [ -f "$work/rc" ] && break; sleep 0.1; done
[ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "zeb4 did not end with 0"

[ "$failures" = 0 ] && echo "accounts tmux check passed"
exit $((failures > 0))
