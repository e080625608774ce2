#!/usr/bin/env bash
# Sets everything up, builds, and runs every test but the slow ones.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/bootstrap.sh" debug
ctest --test-dir "$here/build/debug" --label-exclude slow -j "$(nproc)" --output-on-failure --no-tests=error
