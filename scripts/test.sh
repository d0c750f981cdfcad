#!/usr/bin/env bash
# Set everything up, build, and run every test (the desktop program's tests
# run on Qt's offscreen platform, so no display is needed).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" "$@"
cd "${TESSALY_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j"$(nproc)"
