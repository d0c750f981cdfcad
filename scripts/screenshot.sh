#!/usr/bin/env bash
# Takes docs/screenshot.png: the real program under a virtual display, after
# loading the sample pictures and running Encrypt, driven by key presses.
#   scripts/screenshot.sh [OUT]          the first steps, with the Report
#     panel where the program puts it (docs/screenshot.png)
#   scripts/screenshot.sh --tour [OUT]   the windows where the program puts
#     them, a raster index found in Sort and the Window menu open
#     (docs/desktop.png)
#   scripts/screenshot.sh OUT inspect   a pixel of the Source Image window
#     zoomed in with Ctrl+wheel and clicked, its three lines selected
#     (docs/inspect.png)
#   scripts/screenshot.sh OUT attacks   the Attacks window after a run of
#     every attack on the marked sample, its table and chart (docs/attacks.png)
#   scripts/screenshot.sh OUT attacks-both  the same window after a run of
#     each mark, the hidden bits and the robust mark, side by side
#     (docs/attacks-robust.png)
#   scripts/screenshot.sh OUT bitplane  the Result Image window's red bit 0
#     (View > Bit Plane), zoomed in (docs/bitplane.png)
#   scripts/screenshot.sh OUT histogram the Histogram window, source against
#     marked picture, on the darkest values (docs/histogram.png)
# Needs xvfb, xdotool, openbox and imagemagick (installed when missing).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
TESSALY_EXTRA_PACKAGES="xdotool openbox imagemagick" "$root/scripts/setup.sh" >/dev/null
tour=
if [ "${1:-}" = --tour ]; then tour=1; shift; fi
out="${1:-$root/docs/$([ -n "$tour" ] && echo desktop || echo screenshot).png}"
screen=1460x540x24
[ -n "$tour" ] && screen=1600x760x24
mode="${2:-}"
case "$mode" in attacks | attacks-both) screen=1900x900x24 ;; esac
[ -z "$tour" ] && [ -z "$mode" ] && screen=1460x940x24
mkdir -p "$(dirname "$out")"

work="$(mktemp -d)"
cp "$root/samples/source.bmp" "$root/samples/watermark.bmp" "$work/"
# A display no other X server holds, so that the program cannot end up on one.
n=$((90 + RANDOM % 100))
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
display=:$n
Xvfb "$display" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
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
if [ -z "$tour" ]; then
  xdotool windowmove "$values" 4 22
  xdotool windowmove "$main" 716 22
fi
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
if [ -n "$tour" ]; then
  # Sort: find the pixel of raster index 60000 (its rank), two lines more
  # with Shift; then the main window's Window menu.
  xdotool windowactivate --sync "$values"
  xdotool mousemove --window "$values" 340 300 click 1
  xdotool key ctrl+f
  sleep 0.8
  xdotool key ctrl+a
  xdotool type 60000
  xdotool key Return shift+Down shift+Down
  sleep 0.5
  xdotool windowactivate --sync "$main"
  xdotool key alt+w
  sleep 0.8
elif [ "$mode" = inspect ]; then
  # The Source Image window in front, zoomed 24 times around the mouse
  # (nine steps: 1.5, 2, 3, 4, 6, 8, 12, 16, 24).
  xdotool mousemove 900 73 click 1
  sleep 0.5
  xdotool mousemove 1000 250
  for _ in 1 2 3 4 5 6 7 8 9; do xdotool keydown ctrl click 4 keyup ctrl; sleep 0.2; done
  xdotool click 1
  sleep 1
elif [ "$mode" = bitplane ]; then
  menu v p
  xdotool key ctrl+plus ctrl+plus ctrl+plus
  sleep 1
elif [ -z "$mode" ]; then
  # The Report beside the windows, its Detectability worked out.
  menu v r
  sleep 3
elif [ "$mode" = histogram ]; then
  menu v h
  sleep 1
  xdotool key alt+d
  sleep 1
fi
if [ "$mode" = attacks ] || [ "$mode" = attacks-both ]; then
  menu v a
  attacks="$(window Attacks)"
  xdotool windowactivate --sync "$attacks"
  if [ "$mode" = attacks-both ]; then
    # Wider, and nine families: jpeg, noise, blur, scale, rotate, crop and
    # the sharing ones cut, resize and turn (a click on each box to change).
    xdotool windowsize "$attacks" 1880 860
    sleep 1
    for xy in "30 49" "1410 49" "30 75" "950 75" "1410 75" "30 101" "489 101" "950 101" "950 127" "1410 127" \
      "30 153" "489 153" "1410 153"; do
      xdotool mousemove --window "$attacks" $xy click 1
      sleep 0.2
    done
  fi
  xdotool key alt+r
  sleep 8  # the 52 attacks on the 400 x 300 sample take about a second
  if [ "$mode" = attacks-both ]; then
    # Mark: Robust mark, the same attacks again, then the rows by attack.
    xdotool key alt+m Down
    sleep 0.5
    xdotool key alt+r
    sleep 30
    xdotool mousemove --window "$attacks" 66 273 click 1
    sleep 1
  fi
  import -window "$attacks" "$out"
  echo "wrote $out"
  exit 0
fi
import -window root "$out"
echo "wrote $out"
