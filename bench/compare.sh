#!/usr/bin/env bash
# Two builds side by side: tessaly-cli encrypt and decrypt (without --lists)
# of a generated photo, and the floor program (read, sort all keys, write),
# run in turn round after round so that each sees the same machine. Prints
# median wall time, median peak memory, bytes per source pixel and the ratio
# to the floor; then the rate at which --lists writes the three lists, beside
# cp of a file of the same size.
#
#   bench/compare.sh OLD_BUILD NEW_BUILD [WIDTH HEIGHT [RUNS]]   (4000 3000 7)
set -euo pipefail
old="$1" new="$2" w="${3:-4000}" h="${4:-3000}" runs="${5:-7}"
make="$new/bench/tessaly-makepicture" floor="$new/bench/tessaly-floor"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$make" source "$w" "$h" s.bmp 3
"$make" watermark 255 255 mark.bmp
"$new/src/cli/tessaly-cli" encrypt s.bmp mark.bmp -o m.bmp -q
pixels=$((w * h))

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# run NAME COMMAND...: appends "ms kb" to NAME.txt
run() {
  local name="$1" start
  shift
  start=$(date +%s%N)
  /usr/bin/time -f %M -o kb.txt "$@" >/dev/null 2>&1
  echo "$((($(date +%s%N) - start) / 1000000)) $(cat kb.txt)" >>"$name.txt"
}

names=(floor old-encrypt new-encrypt old-decrypt new-decrypt)
for _ in $(seq "$runs"); do
  run floor "$floor" s.bmp out.bmp
  for b in old new; do
    dir=$old
    [ $b = new ] && dir=$new
    run $b-encrypt "$dir/src/cli/tessaly-cli" encrypt s.bmp mark.bmp -o out.bmp -q
    run $b-decrypt "$dir/src/cli/tessaly-cli" decrypt s.bmp m.bmp -o out.bmp -q
  done
done
floor_ms=$(awk '{print $1}' floor.txt | median)
echo "source ${w}x${h}, $runs rounds"
echo "| command     | wall time  | peak memory | B/px  | x floor |"
echo "|-------------|------------|-------------|-------|---------|"
for n in "${names[@]}"; do
  ms=$(awk '{print $1}' "$n.txt" | median)
  kb=$(awk '{print $2}' "$n.txt" | median)
  awk -v n="$n" -v t="$ms" -v k="$kb" -v p="$pixels" -v f="$floor_ms" \
    'BEGIN {printf "| %-11s | %7.0f ms | %7.0f MiB | %5.1f | %7.2f |\n", n, t, k / 1024, k * 1024 / p, t / f}'
done

# --lists: the extra time of a run that writes its lists, against cp.
echo
echo "| --lists of encrypt | lists written | extra time | rate       | cp of the same size |"
echo "|--------------------|---------------|------------|------------|---------------------|"
for b in old new; do
  dir=$old
  [ $b = new ] && dir=$new
  : >with.txt
  : >cp.txt
  for _ in $(seq 3); do
    rm -rf lists && mkdir lists
    run with "$dir/src/cli/tessaly-cli" encrypt s.bmp mark.bmp -o out.bmp -q --lists lists
    cat lists/*.txt >same-size.txt
    sync
    start=$(date +%s%N)
    cp same-size.txt copy.txt
    echo $((($(date +%s%N) - start) / 1000000)) >>cp.txt
    rm -f copy.txt same-size.txt
  done
  bytes=$(cat lists/*.txt | wc -c)
  with_ms=$(awk '{print $1}' with.txt | median)
  base_ms=$(awk '{print $1}' $b-encrypt.txt | median)
  cp_ms=$(median <cp.txt)
  awk -v b="$b" -v s="$bytes" -v x="$((with_ms - base_ms))" -v c="$cp_ms" \
    'BEGIN {printf "| %-18s | %9.0f MB  | %7.0f ms | %5.0f MB/s | %4.0f ms, %5.0f MB/s |\n", b, s / 1e6, x, s / 1e3 / x, c, s / 1e3 / c}'
done
