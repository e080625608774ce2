#!/usr/bin/env bash
# "Add New Patient" end to end: zeb4 runs headless (a key script, no terminal)
# in an empty practice directory; the first user signs on as provider 3, adds
# the first therapist, then adds a patient with a value in every field of the
# eight pages and leaves. The files are then checked from outside: kfutil
# verify holds every key against its record, the record's fields are read at
# their offsets, and PTRECNO holds the next number and is read-only.
#   add_patient_e2e_test.sh PATH/TO/zeb4 PATH/TO/kfutil
set -u
zeb4=$(readlink -f "$1")
kfutil=$(readlink -f "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The fields of each page, in editing order (pages 1 to 8).
fields=(17 12 15 12 14 14 13 12)
{
  echo "keys 3"          # Enter Provider #
  echo "wait 10"
  echo "keys y"          # Create New Data File?
  echo "key Space"       # First Step in Adding a New Therapist Record.
  echo "keys Ann"; echo "key Enter"; echo "keys Smith"; echo "key Esc"
  echo "wait 10"
  echo "keys y"          # Store record?
  echo "key Esc"         # the therapist list
  echo "keys pA"         # Patients > Add New Patient
  echo "wait 10"
  echo "keys y"          # Data file does not exist. Create new?
  echo "key Space"       # No Patient Records Found For Provider
  for page in 1 2 3 4 5 6 7 8; do
    for ((f = 1; f <= fields[page - 1]; f++)); do
      if [ "$page.$f" = 1.1 ]; then echo "keys Ann"
      elif [ "$page.$f" = 1.2 ]; then echo "keys Smith"
      else echo "keys p${page}f$f"
      fi
      # The last Enter would go round to the page's first field.
      [ "$f" -lt "${fields[page - 1]}" ] && echo "key Enter"
    done
    echo "key PgDn"
  done
  echo "wait 10"
  echo "keys y"          # Store New Record?
  echo "key Esc"         # the patient list
  echo "key Esc"         # the Patients submenu, open again after the item
  echo "keys xR"         # Exit > Return to Exit
} >"$work/script"

mkdir "$work/practice"
(cd "$work/practice" && ZEB_HEADLESS="$work/script" ZEB_HEADLESS_DUMP="$work/dump" \
  timeout 60 "$zeb4" 2>"$work/stderr")
rc=$?
[ "$rc" = 0 ] || { fail "zeb4 ended with $rc"; cat "$work/stderr"; }

cd "$work/practice" || exit 1
"$kfutil" verify PATIENTS >"$work/verify" 2>&1 || { fail "kfutil verify PATIENTS"; cat "$work/verify"; }
"$kfutil" verify PROVIDER >"$work/verify" 2>&1 || { fail "kfutil verify PROVIDER"; cat "$work/verify"; }
[ "$(od -An -c PTRECNO | tr -s ' ')" = " 3 0 0 1 \r \n" ] || fail "PTRECNO holds $(od -c PTRECNO)"
[ -w PTRECNO ] && [ "$(id -u)" != 0 ] && fail "PTRECNO is writable"
[ "$(stat -c %a PTRECNO)" = 400 ] || fail "PTRECNO has mode $(stat -c %a PTRECNO)"
for f in PATIENTS.DAT PATIENTS.IX PROVIDER.DAT PROVIDER.IX ARCHIVE.DAT; do
  [ "$(stat -c %a "$f")" = 600 ] || fail "$f has mode $(stat -c %a "$f")"
done

# Record 1 of PATIENTS.DAT (records are 2247 bytes, record 0 the header):
# a counted string is its length byte and the characters.
python3 - "$work/practice/PATIENTS.DAT" <<'PY' || fail "the record's fields"
import struct, sys
data = open(sys.argv[1], "rb").read()
assert len(data) == 2 * 2247, len(data)
rec = data[2247:]
def text(offset):
    return rec[offset + 1:offset + 1 + rec[offset]].decode("latin-1")
want = {8: "3 ", 11: "Ann", 27: "Smith", 306: "p2f1", 509: "p3f1", 774: "p4f1",
        1351: "1", 1461: "1", 1564: "p7f1", 1676: "1"}
bad = {o: text(o) for o, v in want.items() if text(o) != v}
status, number = struct.unpack_from("<ii", rec, 0)
if status != 0 or number != 3000 or bad:
    sys.exit(f"status {status}, number {number}, fields {bad}")
PY

[ "$failures" -eq 0 ] && echo "add patient end to end passed"
exit $((failures > 0))
