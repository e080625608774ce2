#!/usr/bin/env bash
# Sets everything up and starts ZEB4 on the practice directory ./practice
# (or the one named by ZEB_PRACTICE), created when missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/bootstrap.sh" release zeb4 >/dev/null
practice=${ZEB_PRACTICE:-$here/practice}
if [ ! -d "$practice" ]; then
  # A new practice gets the office's two form templates to start from.
  mkdir -p "$practice"
  cp "$here/patients/forms/release.frm" "$here/patients/forms/PTINTAKE.FRM" "$practice/"
fi
cd "$practice"
exec "$here/build/release/bin/zeb4" "$@"
