#!/usr/bin/env bash
# A whole program without a terminal: ZEB_HEADLESS names the key script,
# ZEB_HEADLESS_DUMP takes the screens of its dump steps.
#   headless_run_test.sh PATH/TO/pckeys
set -u
pckeys=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf 'key F1\nclick 3 10\nkeys x\ndump\nkey Esc Esc\n' >"$work/script"
ZEB_HEADLESS="$work/script" ZEB_HEADLESS_DUMP="$work/dump" "$pckeys" </dev/null >"$work/out" 2>&1
rc=$?
[ "$rc" = 0 ] || fail "exit code $rc, wanted 0: $(cat "$work/out")"
grep -q "key 2: 2D78 x" "$work/dump" || fail "the dump lacks the second key: $(cat "$work/dump")"
grep -q "button 0 pressed at row 3 col 10" "$work/dump" || fail "the dump lacks the click"

# run_fails SCRIPT CODE MESSAGE: the script makes the program end with CODE and MESSAGE.
run_fails() {
  printf "$1" >"$work/s"
  ZEB_HEADLESS="$work/s" "$pckeys" </dev/null >"$work/out" 2>&1
  local rc=$?
  [ "$rc" = "$2" ] || fail "script '$1' ended with $rc, wanted $2"
  grep -qF -- "$3" "$work/out" || fail "script '$1' gave no \"$3\": $(cat "$work/out")"
}
run_fails 'key F1\n' 124 "headless: the program kept waiting"
grep -q "key 1: 3B00 F1" "$work/out" || fail "no screen with the message"
run_fails 'key F13\n' 2 'line 1: unknown key name "F13"'

[ "$failures" -eq 0 ] && echo "all headless checks passed"
exit $((failures > 0))
