#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for the given number of seconds.
#   scripts/fuzz.sh SECONDS [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
shift || true

mkdir -p build
scripts/bootstrap.sh fuzz >build/fuzz-build.log 2>&1 \
  || { tail -n 40 build/fuzz-build.log; echo "fuzz: the build failed" >&2; exit 1; }
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(find build/fuzz/bin -maxdepth 1 -type f -name '*_fuzz' -printf '%f\n' | sort)
fi
for t in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$t
  mkdir -p "$corpus"
  seeds=$(find . -path ./build -prune -o -type d -path "*/fuzz/$t" -print | head -n 1)
  echo "fuzz: $t for ${seconds}s"
  build/fuzz/bin/"$t" -max_total_time="$seconds" -print_final_stats=0 \
    -artifact_prefix=build/fuzz/"$t"- "$corpus" ${seeds:+"$seeds"} 2>build/fuzz/"$t".log \
    || { tail -n 40 build/fuzz/"$t".log; echo "fuzz: $t found a problem" >&2; exit 1; }
done
echo "fuzz: ${#targets[@]} targets clean"
