#!/usr/bin/env bash
# Contact sheets of the built pictures, for looking at them as a player would:
#   tools/art/contact_sheet.sh [BUILD_DIR] [OUT_DIR]
# writes OUT_DIR/sheet_game.png (every sprite at 80 px per world unit, the size the game shows
# them on a 720p screen) and OUT_DIR/sheet_full.png (at the built 128 px per unit), plus
# OUT_DIR/grids.png (the three boards side by side). Needs ImageMagick's montage
# (apt-get install imagemagick); build the pictures first (ninja -C BUILD_DIR zoki_art).
set -euo pipefail
build=${1:-build}
out=${2:-/tmp/zoki-art}
dir=$build/assets/sprites
manifest=$dir/sprites.tsv
[ -f "$manifest" ] || { echo "no $manifest: build the zoki_art target first" >&2; exit 1; }
command -v montage >/dev/null || { echo "montage not found: apt-get install imagemagick" >&2; exit 1; }
mkdir -p "$out/game"

small=() big=()
while IFS=$'\t' read -r name file w h; do
  gw=$(awk -v u="$w" 'BEGIN { printf "%d", u * 80 + 0.5 }')
  gh=$(awk -v u="$h" 'BEGIN { printf "%d", u * 80 + 0.5 }')
  montage -label "$name" "$dir/$file" -resize "${gw}x${gh}!" -background '#1d1040' -fill white \
    -geometry +4+4 "$out/game/${file%.png}.png"
  if awk -v u="$w" 'BEGIN { exit !(u > 3) }'; then big+=("$out/game/${file%.png}.png")
  else small+=("$out/game/${file%.png}.png"); fi
done < "$manifest"

montage "${small[@]}" -background '#0d0720' -tile 10x -geometry +6+6 "$out/sheet_game_small.png"
montage "${big[@]}" -background '#0d0720' -tile 3x -geometry +6+6 "$out/sheet_game_big.png"
montage "$dir"/*.png -background '#0d0720' -tile 8x -geometry '256x256>+6+6' "$out/sheet_full.png"
montage "$dir"/GridSprite_{0,1,2}.png -background '#333333' -tile 3x -geometry +8+8 "$out/grids.png"
echo "contact sheets in $out"
