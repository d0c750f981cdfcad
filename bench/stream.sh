#!/usr/bin/env bash
# The streamed Encrypt, Decrypt (with its wholeness check) and verify of
# tessaly-cli side by side with the floor program (floor embed, extract, io;
# built here with g++ -O2 from FLOOR.cpp), in one hyperfine run each, on a
# generated 12 MP photo and on larger streamed pictures. Prints hyperfine's
# means, the ratios to the floor, and the peak memory of each command
# (/usr/bin/time -v). Without FLOOR.cpp (or with "-") only tessaly-cli runs.
#
#   bench/stream.sh BUILD [FLOOR.cpp|-] [WORKDIR] [SIZES...]
#   e.g. bench/stream.sh build ../shared/bench/floor.cpp /dev/shm/stream 4000x3000 16000x12000
# SIZES default to 4000x3000 and 16000x12000 (192 MP); 40000x25000 is the
# gigapixel picture (3 GB of BMP, three such files at once: needs the room
# in WORKDIR).
set -euo pipefail
build="$(realpath "$1")" floorsrc="${2:--}" work="${3:-/dev/shm/tessaly-stream}"
shift $(($# < 3 ? $# : 3))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(4000x3000 16000x12000)
cli="$build/src/cli/tessaly-cli" make="$build/bench/tessaly-makepicture"
mkdir -p "$work"
cd "$work"
floor=""
if [ "$floorsrc" != "-" ] && [ -f "$floorsrc" ]; then
  g++ -O2 -o floor "$floorsrc"
  floor="$work/floor"
else
  echo "(no floor program: tessaly-cli alone)"
fi
"$make" watermark 255 255 wm.bmp

mean() { python3 -c "import json,sys; r=json.load(open(sys.argv[1]))['results']; print(' '.join('%.1f' % (x['mean']*1000) for x in r))" "$1"; }
peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {printf "%.1f MB", $2 / 1024}'; }

for size in "${sizes[@]}"; do
  w="${size%x*}" h="${size#*x}"
  echo "== $w x $h ($((w * h / 1000000)) MP)"
  if [ "$w" -le 16384 ] && [ $((w * h)) -le $((1 << 28)) ]; then
    "$make" source "$w" "$h" s.bmp 3
  else
    "$make" large "$w" "$h" s.bmp 3
  fi
  runs=9
  [ $((w * h)) -gt 20000000 ] && runs=3
  "$cli" encrypt s.bmp wm.bmp -o m.bmp -q
  if [ -n "$floor" ]; then
    hyperfine -N -w 1 -r "$runs" --export-json enc.json "$floor embed s.bmp wm.bmp f.bmp" \
      "$cli encrypt s.bmp wm.bmp -o m.bmp -q" >/dev/null
    hyperfine -N -w 1 -r "$runs" --export-json dec.json "$floor extract s.bmp m.bmp fw.bmp" "$floor io m.bmp c.bmp" \
      "$cli decrypt s.bmp m.bmp -o w.bmp -q" >/dev/null
    hyperfine -N -w 1 -r "$runs" --export-json ver.json "$floor io s.bmp c.bmp" "$floor io m.bmp c.bmp" \
      "$cli verify s.bmp m.bmp" >/dev/null
    read -r fe te < <(mean enc.json)
    read -r fx fio td < <(mean dec.json)
    read -r fs fm tv < <(mean ver.json)
    ratio() { python3 -c "print('%.2f' % ($1 / ($2)))"; }
    echo "encrypt  ${te} ms   floor embed ${fe} ms                   ratio $(ratio "$te" "$fe")"
    echo "decrypt  ${td} ms   floor extract + io ${fx} + ${fio} ms   ratio $(ratio "$td" "$fx + $fio")"
    echo "verify   ${tv} ms   floor io of both ${fs} + ${fm} ms      ratio $(ratio "$tv" "$fs + $fm")"
  else
    hyperfine -N -w 1 -r "$runs" "$cli encrypt s.bmp wm.bmp -o m.bmp -q" "$cli decrypt s.bmp m.bmp -o w.bmp -q" \
      "$cli verify s.bmp m.bmp"
  fi
  echo "peak memory: encrypt $(peak "$cli" encrypt s.bmp wm.bmp -o m.bmp -q)," \
    "decrypt $(peak "$cli" decrypt s.bmp m.bmp -o w.bmp -q), verify $(peak "$cli" verify s.bmp m.bmp)" \
    "${floor:+, floor embed $(peak "$floor" embed s.bmp wm.bmp f.bmp)}"
  rm -f s.bmp m.bmp f.bmp c.bmp
done
