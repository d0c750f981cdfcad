#!/usr/bin/env bash
# Input latency during a pass: the program on Xvfb under openbox runs Encrypt
# and Decrypt of a 4000 x 3000 picture several times while xdotool presses
# Alt+L (the Load menu) again and again; each press is timed to the menu's
# first paint. Prints, for the presses that fell inside a pass, their number,
# the median and the largest wait; beside them the GUI thread's longest stall
# in each pass (its event loop's largest gap), median and largest over the passes.
#
#   bench/latency.sh [ROUNDS] [SIZE]     (ROUNDS defaults to 5, SIZE to 4000x3000)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TESSALY_BUILD_DIR:-$root/build}"
rounds="${1:-5}"
size="${2:-4000x3000}"

if [ -z "${TESSALY_LATENCY_INNER:-}" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  w=${size%x*} h=${size#*x}
  "$build/bench/tessaly-makepicture" watermark 255 255 "$work/mark.bmp"
  "$build/bench/tessaly-makepicture" source "$w" "$h" "$work/source.bmp" 3
  "$build/src/cli/tessaly-cli" encrypt "$work/source.bmp" "$work/mark.bmp" -o "$work/marked.bmp" -q
  TESSALY_LATENCY_INNER="$work" xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$rounds" "$size"
  exit
fi

work="$TESSALY_LATENCY_INNER"
unset QT_QPA_PLATFORM
openbox >/dev/null 2>&1 &
wm=$!
sleep 1

# one_command COMMAND OTHER: runs the program and presses keys until it ends
one_command() {
  local log="$work/$1.log" keys="$work/$1.keys"
  : >"$keys"
  "$build/bench/tessaly-latencybench" "$1" "$work/source.bmp" "$work/$2" "$rounds" >"$log" 2>"$work/$1.err" &
  local app=$!
  until grep -q ready "$log" 2>/dev/null; do sleep 0.05; done
  while kill -0 "$app" 2>/dev/null; do
    local menus
    menus=$(grep -c '^menu' "$log" || true)
    echo "press $(date +%s%N)" >>"$keys"
    xdotool key alt+l
    # The menu closes only once it was painted (a second at most).
    for _ in $(seq 200); do
      [ "$(grep -c '^menu' "$log" || true)" -gt "$menus" ] && break
      kill -0 "$app" 2>/dev/null || break
      sleep 0.005
    done
    xdotool key Escape
    sleep "0.$((RANDOM % 3 + 1))"
  done
  wait "$app" || echo "tessaly-latencybench $1 failed" >&2
  # Each press inside a pass, matched with the first menu painted after it.
  sort -k2,2n "$log" "$keys" | awk '
    $1 == "pass" { starts[++n] = $2; ends[n] = $3 }
    { line[NR] = $0 }
    END {
      for (i = 1; i <= NR; ++i) {
        split(line[i], f, " ")
        if (f[1] != "press") continue
        inside = 0
        for (p = 1; p <= n; ++p) if (f[2] >= starts[p] && f[2] <= ends[p]) inside = 1
        if (!inside) continue
        for (j = i + 1; j <= NR; ++j) { split(line[j], g, " "); if (g[1] == "menu") { print (g[2] - f[2]) / 1e6; break } }
      }
    }' | sort -n >"$work/$1.waits"
  local stalls
  stalls=$(awk '$1 == "stall" { print $2 }' "$work/$1.err" | sort -n | awk '{ s[NR] = $1 } END {
      m = NR; med = m ? ((m % 2) ? s[(m + 1) / 2] : (s[m / 2] + s[m / 2 + 1]) / 2) : 0
      printf "%8.0f ms | %8.0f ms", med, m ? s[m] : 0 }')
  awk -v c="$1" -v st="$stalls" '{ w[NR] = $1 } END {
      m = NR; med = m ? ((m % 2) ? w[(m + 1) / 2] : (w[m / 2] + w[m / 2 + 1]) / 2) : 0
      printf "| %-7s | %7d | %8.0f ms | %8.0f ms | %s |\n", c, m, med, m ? w[m] : 0, st }' "$work/$1.waits"
}

echo "Key press to menu painted, presses during a $size pass:"
echo "| command | presses | median      | largest     | stall, med. | stall, max  |"
echo "|---------|---------|-------------|-------------|-------------|-------------|"
one_command encrypt mark.bmp
one_command decrypt marked.bmp
kill "$wm" 2>/dev/null || true
