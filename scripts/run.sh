#!/usr/bin/env bash
# Set everything up, build, and start the desktop program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
exec "${TESSALY_BUILD_DIR:-$root/build}/src/app/tessaly" "$@"
