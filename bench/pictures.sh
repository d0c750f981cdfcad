#!/usr/bin/env bash
# Times reading a 4000 x 3000 photo stand-in as BMP and as PNG (with libspng's
# own decode beside ours) and writing it as BMP and PNG: medians of RUNS runs.
#
#   bench/pictures.sh [RUNS]      (RUNS defaults to 9)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSALY_BUILD_DIR:-$root/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bench/tessaly-makepicture" source 4000 3000 "$work/source.bmp"
"$build/bench/tessaly-picturebench" "$work/source.bmp" "$work" "${1:-9}"
