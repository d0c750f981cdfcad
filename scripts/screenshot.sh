#!/usr/bin/env bash
# Takes docs/screenshot.png: the real program under a virtual display, after
# loading the sample pictures and running Encrypt, driven by key presses.
# With "inspect" as second argument (scripts/screenshot.sh docs/inspect.png
# inspect) it then zooms the Source Image window in on a pixel with
# Ctrl+wheel and clicks it, selecting its three lines.
# Needs xvfb, xdotool, openbox and imagemagick (installed when missing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
TESSALY_EXTRA_PACKAGES="xdotool openbox imagemagick" "$root/scripts/setup.sh" >/dev/null
out="${1:-$root/docs/screenshot.png}"
mode="${2:-}"
mkdir -p "$(dirname "$out")"

work="$(mktemp -d)"
cp "$root/samples/source.bmp" "$root/samples/watermark.bmp" "$work/"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1460x540x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() { kill "$app_pid" "$wm_pid" "$xvfb_pid" 2>/dev/null || true; rm -rf "$work"; }
app_pid=; wm_pid=
trap cleanup EXIT
export DISPLAY="$display"
sleep 1
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1
(cd "$work" && exec "$root/build/src/app/tessaly") &
app_pid=$!

window() { xdotool search --sync --onlyvisible --name "^$1\$" | head -1; }
main="$(window Tessaly)"
values="$(window TransValue)"
xdotool windowmove "$values" 4 22
xdotool windowmove "$main" 716 22
sleep 0.5

menu() {  # menu MNEMONIC ITEM-MNEMONIC
  xdotool windowactivate --sync "$main"
  xdotool key "alt+$1"
  sleep 0.4
  xdotool key "$2"
  sleep 1
}
open_file() {  # types a file name into the open dialog
  xdotool type --delay 15 "$1"
  xdotool key Return
  sleep 1
}
menu l o; open_file source.bmp
menu l w; open_file watermark.bmp
menu o n
sleep 3
if [ "$mode" = inspect ]; then
  # The Source Image window in front, zoomed 16 times around the mouse.
  xdotool mousemove 900 73 click 1
  sleep 0.5
  xdotool mousemove 1000 250
  for _ in 1 2 3 4 5 6 7 8; do xdotool keydown ctrl click 4 keyup ctrl; sleep 0.2; done
  xdotool click 1
  sleep 1
fi
import -window root "$out"
echo "wrote $out"
