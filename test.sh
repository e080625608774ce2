#!/usr/bin/env bash
# Sets everything up, builds, and runs every test but the slow ones. The tests
# against real peer programs run a few at a time: the peers keep real-time
# timeouts that a fully loaded machine would trip.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/bootstrap.sh" debug
ctest --test-dir "$here/build/debug" --label-exclude 'slow|interop' -j "$(nproc)" \
  --output-on-failure --no-tests=error
ctest --test-dir "$here/build/debug" --label-regex interop -j 4 \
  --output-on-failure --no-tests=error
