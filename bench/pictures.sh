#!/usr/bin/env bash
# Times reading a 4000 x 3000 photo stand-in as BMP, PNG (with libspng's own
# decode beside ours) and Deflate TIFF, and writing it as each: medians of RUNS
# runs.
# Then tessaly-cli convert of a JPEG, a WebP and a TIFF beside each library's
# own tool (djpeg -dct int -bmp, dwebp -bmp, tiffcp -c none; TIFF also beside
# tiffcp -c zip, which compresses as our writer does, and TIFF to BMP, the
# reading alone), run in turn round after round, output on tmpfs: medians and
# the ratio to the tool.
#
#   bench/pictures.sh [RUNS]      (RUNS defaults to 9; SKIP_READ_WRITE=1 times
#                                 only the convert pairs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSALY_BUILD_DIR:-$root/build}"
runs="${1:-9}"
work="$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$build/bench/tessaly-makepicture" source 4000 3000 "$work/source.bmp"
[ -n "${SKIP_READ_WRITE:-}" ] || "$build/bench/tessaly-picturebench" "$work/source.bmp" "$work" "$runs"

cli="$build/src/cli/tessaly-cli"
cd "$work"
cjpeg -quality 90 -outfile big.jpg source.bmp
"$cli" convert source.bmp -o source.png -q
cwebp -quiet -q 90 source.png -o big.webp
"$cli" convert source.bmp -o big.tif -q

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# run NAME COMMAND...: appends the wall time in ms to NAME.txt
run() {
  local name="$1" start
  shift
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  echo "$((($(date +%s%N) - start) / 1000000))" >>"$name.txt"
}

for ((i = 0; i < runs; i++)); do
  run jpeg "$cli" convert big.jpg -o out.bmp -q
  run djpeg djpeg -dct int -bmp -outfile ref.bmp big.jpg
  run webp "$cli" convert big.webp -o out.bmp -q
  run dwebp dwebp -quiet -bmp big.webp -o ref.bmp
  run tiff "$cli" convert big.tif -o out.tif -q
  run tiffcp tiffcp -c none big.tif ref.tif
  run tiffzip tiffcp -c zip big.tif ref.tif
  run tiffread "$cli" convert big.tif -o out.bmp -q
done
printf '\n%-32s %9s %9s %7s\n' "convert, medians of $runs" "ours ms" "tool ms" ratio
for pair in "jpeg djpeg JPEG to BMP vs djpeg" "webp dwebp WebP to BMP vs dwebp" "tiff tiffcp TIFF to TIFF vs tiffcp" \
  "tiff tiffzip TIFF to TIFF vs tiffcp zip" "tiffread tiffcp TIFF to BMP vs tiffcp"; do
  set -- $pair
  ours=$(median <"$1.txt") tool=$(median <"$2.txt")
  shift 2
  printf '%-32s %9s %9s %7.2f\n' "$*" "$ours" "$tool" "$(echo "$ours / $tool" | bc -l)"
done
