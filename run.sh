#!/usr/bin/env bash
# Sets everything up and starts ZEB4 on the practice directory ./practice
# (or the one named by ZEB_PRACTICE), created when missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/bootstrap.sh" release zeb4 >/dev/null
practice=${ZEB_PRACTICE:-$here/practice}
mkdir -p "$practice"
cd "$practice"
exec "$here/build/release/bin/zeb4" "$@"
