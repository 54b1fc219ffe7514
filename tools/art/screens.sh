#!/usr/bin/env bash
# Every screen of the game, shot by the game itself (headless `shot`), at the given sizes, and a
# contact sheet of them per size:
#   tools/art/screens.sh [BUILD_DIR] [OUT_DIR] [SIZE...]
# SIZE is WIDTHxHEIGHT (default: 1280x720 2340x1080). Writes OUT_DIR/SIZE/<screen>.png and
# OUT_DIR/screens-SIZE.png. Build first (ninja -C BUILD_DIR zoki zoki-sheet).
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build=${1:-build}
out=${2:-/tmp/zoki-screens}
shift $(( $# > 2 ? 2 : $# ))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1280x720 2340x1080)
zoki=$build/src/zoki
sheet=$build/tools/sheet/zoki-sheet
[ -x "$zoki" ] && [ -x "$sheet" ] || { echo "build zoki and zoki-sheet first (ninja -C $build zoki zoki-sheet)" >&2; exit 1; }
screens=(title settings credits start ask run pickup result left-hand both-hands)
for size in "${sizes[@]}"; do
  d=$out/$size
  rm -rf "$d"
  mkdir -p "$d"
  # One fresh player from the title to a result, with the ads menu open and a guitar pickup.
  # Seed 4: this run's game over shows the result at once (not the interstitial first).
  "$zoki" --headless --screen "$size" --data-dir "$d/data" --seed 4 --script - >/dev/null 2>"$d/log.txt" <<SCRIPT
frame 0.0166667 30
shot $d/title.png
click SettingButton
frame 0.0166667 1
shot $d/settings.png
click SettingCloseButton
frame 0.0166667 1
click CreditButton
frame 0.0166667 1
shot $d/credits.png
click CreditCloseButton
frame 0.0166667 1
call TitleClick
frame 0.0166667 120
click AdMenuButton
frame 0.0166667 1
shot $d/start.png
click EasyImage
frame 0.0166667 1
shot $d/ask.png
click AskNoButton
frame 0.0166667 1
call StartFunction
frame 0.0166667 150
shot $d/run.png
key up
frame 0.0166667 2
key left
frame 0.0166667 2
key left
frame 0.0166667 2
key left
frame 0.0166667 2
key left
frame 0.0166667 2
key down
frame 0.0166667 6
shot $d/pickup.png
frame 0.0166667 2400
shot $d/result.png
call RetryButton
frame 0.0166667 2
click LeftHandImage
frame 0.0166667 1
shot $d/left-hand.png
click BothHandImage
frame 0.0166667 1
call StartFunction
frame 0.0166667 100
shot $d/both-hands.png
SCRIPT
  args=()
  for s in "${screens[@]}"; do args+=("${s^^} $size=$d/$s.png"); done
  w=${size%x*}; h=${size#*x}
  if [ "$w" -gt "$h" ]; then cols=3; cell=$(( w > 1600 ? 780 : 640 )); else cols=5; cell=300; fi
  "$sheet" "$here/assets/font/zoki-font.txt" "$out/screens-$size.png" "$cols" "$cell" "${args[@]}"
  echo "$out/screens-$size.png"
done
