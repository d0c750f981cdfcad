#!/usr/bin/env bash
# Makes the sample pictures again: a 400 x 300 colour source and a 64 x 64
# grey 8-bit watermark, both generated (no photographs).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
make="${TESSALY_BUILD_DIR:-$root/build}/bench/tessaly-makepicture"
"$make" source 400 300 "$root/samples/source.bmp" 7
"$make" watermark 64 64 "$root/samples/watermark.bmp"
