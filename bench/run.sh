#!/usr/bin/env bash
# Times whole-process tessaly-cli encrypt (also with --report), decrypt
# (without --lists) and compare of source and marked picture on
# generated photos of 640 x 480, 1920 x 1080 and 4000 x 3000 pixels with an
# 8-bit grey 255 x 255 watermark, and Encrypt through the desktop program
# (offscreen, lists shown) beside it. Prints a table: median wall time of
# hyperfine's runs, median peak memory of GNU time's runs; beside them the
# floor program (read the picture, sort all keys, write it) and the tool's
# time as a multiple of it. Then Encrypt and Decrypt without the record lists
# (tessaly-passbench: load, pass, save) beside the partial-selection floor
# (read, find only the carriers, write the marked picture or the watermark).
# Last, bench/batch.sh: 1,000 small pictures as separate processes and as one
# batch with --jobs 1 and --jobs 2, with the ratios.
# bench/compare.sh sets two builds side by side.
#
#   bench/run.sh [RUNS]      (RUNS defaults to 7)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-7}"
TESSALY_EXTRA_PACKAGES="hyperfine time" "$root/scripts/setup.sh" >/dev/null
build="${TESSALY_BUILD_DIR:-$root/build}"
cli="$build/src/cli/tessaly-cli"
app="$build/bench/tessaly-appbench"
make="$build/bench/tessaly-makepicture"
floor="$build/bench/tessaly-floor"
pass="$build/bench/tessaly-passbench"

export QT_QPA_PLATFORM=offscreen  # for the program
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$make" watermark 255 255 mark.bmp

# median of the numbers on standard input
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# time_command NAME PIXELS COMMAND...: one table row
time_command() {
  local name="$1" pixels="$2"
  shift 2
  hyperfine -N --warmup 1 --runs "$runs" --export-csv t.csv "$*" >/dev/null 2>&1
  wall_ms=$(awk -F, 'NR == 2 {printf "%.0f", $4 * 1000}' t.csv)
  local rss_kb
  rss_kb=$(for _ in $(seq "$runs"); do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; done | median)
  awk -v s="$size" -v n="$name" -v t="$wall_ms" -v k="$rss_kb" -v p="$pixels" \
    'BEGIN {printf "| %-9s | %-20s | %6s ms | %7.0f MiB | %5.1f |\n", s, n, t, k / 1024, k * 1024 / p}'
}

program_rows=()
ratio_rows=()
echo "| source    | command              | wall time | peak memory | B/px  |"
echo "|-----------|----------------------|-----------|-------------|-------|"
for size in 640x480 1920x1080 4000x3000; do
  w=${size%x*} h=${size#*x}
  "$make" source "$w" "$h" "s$size.bmp" 3
  "$cli" encrypt "s$size.bmp" mark.bmp -o "m$size.bmp" -q
  pixels=$((w * h))
  time_command "tessaly-floor" $pixels "$floor" "s$size.bmp" out.bmp
  floor_ms=$wall_ms
  time_command "floor, head (encrypt)" $pixels "$floor" "s$size.bmp" out.bmp head
  head_ms=$wall_ms
  time_command "encrypt, no lists" $pixels "$pass" encrypt "s$size.bmp" mark.bmp out.bmp
  ratio_rows+=("$(awk -v s="$size" -v t="$wall_ms" -v f="$head_ms" 'BEGIN {printf "| %-9s | encrypt, no lists | head       | %5.2f |", s, t / f}')")
  time_command "floor, head (decrypt)" $pixels "$floor" "s$size.bmp" out.bmp head "m$size.bmp"
  head_ms=$wall_ms
  time_command "decrypt, no lists" $pixels "$pass" decrypt "s$size.bmp" "m$size.bmp" out.bmp
  ratio_rows+=("$(awk -v s="$size" -v t="$wall_ms" -v f="$head_ms" 'BEGIN {printf "| %-9s | decrypt, no lists | head       | %5.2f |", s, t / f}')")
  time_command "tessaly-cli encrypt" $pixels "$cli" encrypt "s$size.bmp" mark.bmp -o out.bmp -q
  ratio_rows+=("$(awk -v s="$size" -v t="$wall_ms" -v f="$floor_ms" 'BEGIN {printf "| %-9s | encrypt           | whole sort | %5.2f |", s, t / f}')")
  time_command "tessaly-cli decrypt" $pixels "$cli" decrypt "s$size.bmp" "m$size.bmp" -o out.bmp -q
  ratio_rows+=("$(awk -v s="$size" -v t="$wall_ms" -v f="$floor_ms" 'BEGIN {printf "| %-9s | decrypt           | whole sort | %5.2f |", s, t / f}')")
  time_command "encrypt --report" $pixels "$cli" encrypt "s$size.bmp" mark.bmp -o out.bmp -q --report
  time_command "tessaly-cli compare" $pixels "$cli" compare "s$size.bmp" "m$size.bmp"
  if [ -x "$app" ] && [ "$size" != 1920x1080 ]; then
    time_command "tessaly-appbench" $pixels "$app" encrypt "s$size.bmp" mark.bmp -o out.bmp
    # The program's own clock: two loads, Encrypt with the lists shown, Save;
    # its start-up is left out. Beside it, the tool's whole process.
    # The two run in turn, so both see the same machine.
    : >app.txt
    : >cli.txt
    for _ in $(seq "$runs"); do
      "$app" encrypt "s$size.bmp" mark.bmp -o out.bmp 2>/dev/null >>app.txt
      start=$(date +%s%N)
      # The program keeps the whole ranking and the lists; so does the tool here.
      TESSALY_WHOLE_RANKING=1 "$cli" encrypt "s$size.bmp" mark.bmp -o out.bmp -q
      echo $((($(date +%s%N) - start) / 1000000)) >>cli.txt
    done
    first_ms=$(awk '{print $1}' app.txt | median)
    second_ms=$(awk '{print $2}' app.txt | median)
    cli_ms=$(median <cli.txt)
    program_rows+=("$(awk -v s="$size" -v a="$first_ms" -v b="$second_ms" -v c="$cli_ms" \
      'BEGIN {printf "| %-9s | %7s ms | %7s ms | %7s ms | %7.2f | %7.2f |", s, a, b, c, a / c, b / c}')")
  fi
done

echo
echo "Each command as a multiple of its floor's wall time:"
echo "| source    | command           | floor      | x floor |"
echo "|-----------|-------------------|------------|---------|"
printf "%s\n" "${ratio_rows[@]}"

echo
echo "Encrypt through the program (loads, Encrypt, Save, windows painted; start-up not counted), first and"
echo "second round in one program, beside the whole tessaly-cli encrypt process with the whole ranking"
echo "kept (TESSALY_WHOLE_RANKING=1, the same work), run in turn:"
echo "| source    | 1st round  | 2nd round  | cli        | 1st/cli | 2nd/cli |"
echo "|-----------|------------|------------|------------|---------|---------|"
printf "%s\n" "${program_rows[@]}"

echo
TESSALY_BUILD_DIR="$build" "$root/bench/batch.sh" 3
