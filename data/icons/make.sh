#!/usr/bin/env bash
# Makes the checked-in PNG icons of the hicolor theme from the scalable icon
# beside this script: its sixteen 1 x 1 tiles become a 4 x 4 picture, which is
# scaled up by whole pixels (every size is a multiple of 4, so tiles stay sharp).
# Needs ImageMagick (Debian: imagemagick).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
name=io.github.tessaly.Tessaly
draw=()
while read -r x y colour; do
  draw+=(-fill "$colour" -draw "point $x,$y")
done < <(sed -n 's/.*<rect x="\([0-9]\)" y="\([0-9]\)" width="1" height="1" fill="\(#[0-9a-f]*\)".*/\1 \2 \3/p' "$here/$name.svg")
[ "${#draw[@]}" -eq 64 ] || { echo "make.sh: expected 16 tiles in $name.svg" >&2; exit 1; }
for size in 16 24 32 48 64 128 256; do
  mkdir -p "$here/hicolor/${size}x${size}/apps"
  convert -size 4x4 xc:none "${draw[@]}" -scale "${size}x${size}" -strip -define png:exclude-chunks=date,time \
    "PNG24:$here/hicolor/${size}x${size}/apps/$name.png"
done
