#!/usr/bin/env bash
# Times encrypting COUNT generated 512 x 512 BMP photos with a MARK x MARK grey
# watermark, everything on tmpfs: as COUNT separate tessaly-cli encrypt
# processes, as one batch encrypt --jobs 1 and as one with --jobs 2. Prints
# medians of RUNS runs of the wall time and of the CPU time (user + system of
# every process), the pictures per second of each, and the ratios the batch is
# held to: --jobs 1 over separate processes, --jobs 2 over --jobs 1. On a
# shared machine the wall times follow the other load; the CPU times do not.
#
#   bench/batch.sh [RUNS] [COUNT]   (RUNS defaults to 3, COUNT to 1000;
#                                   MARK=64 sets the watermark's side)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSALY_BUILD_DIR:-$root/build}"
runs="${1:-3}"
count="${2:-1000}"
mark="${MARK:-64}"
cli="$build/src/cli/tessaly-cli"
make="$build/bench/tessaly-makepicture"
work="$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# A few different photos, copied under COUNT names: making each one costs more
# than encrypting it.
mkdir in
"$make" watermark "$mark" "$mark" mark.bmp
for seed in $(seq 1 16); do "$make" source 512 512 "seed$seed.bmp" "$seed"; done
for ((i = 0; i < count; i++)); do cp "seed$((i % 16 + 1)).bmp" "in/p$(printf %04d "$i").bmp"; done

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

separate() {
  for f in in/*.bmp; do "$cli" encrypt "$f" mark.bmp -o "out/${f#in/}" -q; done
}

# measure NAME COMMAND...: appends "wall cpu" seconds to NAME.txt, a fresh out/ each run
measure() {
  local name="$1"
  shift
  rm -rf out && mkdir out
  /usr/bin/time -f '%e %U %S' -o t.txt "$@" >/dev/null 2>&1
  awk '{printf "%s %.2f\n", $1, $2 + $3}' t.txt >>"$name.txt"
}

export -f separate
export cli
for ((r = 0; r < runs; r++)); do
  measure separate bash -c separate
  measure jobs1 "$cli" batch encrypt --watermark mark.bmp -o out --jobs 1 -q in
  measure jobs2 "$cli" batch encrypt --watermark mark.bmp -o out --jobs 2 -q in
done

echo "batch encrypt of $count BMP pictures of 512 x 512, watermark $mark x $mark, on tmpfs; medians of $runs runs:"
echo "| way                  | wall s | CPU s  | pictures/s | pictures/CPU s |"
echo "|----------------------|--------|--------|------------|----------------|"
for way in "separate separate processes" "jobs1 batch --jobs 1" "jobs2 batch --jobs 2"; do
  set -- $way
  wall=$(awk '{print $1}' "$1.txt" | median) cpu=$(awk '{print $2}' "$1.txt" | median)
  echo "$wall $cpu" >"$1.median"
  name="$1"
  shift
  awk -v n="$*" -v w="$wall" -v c="$cpu" -v k="$count" \
    'BEGIN {printf "| %-20s | %6.2f | %6.2f | %10.1f | %14.1f |\n", n, w, c, k / w, k / c}'
done
read -r sw sc <separate.median
read -r w1 c1 <jobs1.median
read -r w2 c2 <jobs2.median
echo "| ratio                | rate by wall | rate by CPU | held to |"
echo "|----------------------|--------------|-------------|---------|"
awk -v a="$sw" -v b="$w1" -v c="$sc" -v d="$c1" 'BEGIN {printf "| --jobs 1 / separate  | %12.2f | %11.2f | >= 5    |\n", a / b, c / d}'
awk -v a="$w1" -v b="$w2" -v c="$c1" -v d="$c2" 'BEGIN {printf "| --jobs 2 / --jobs 1  | %12.2f | %11.2f | >= 1.7  |\n", a / b, 2 * c / d}'
echo "(--jobs 2 by CPU: what two cores of their own would give, 2 x the CPU time of --jobs 1 over that of"
echo "--jobs 2; below 2 only by the work the second thread adds, such as waiting on a shared lock)"
