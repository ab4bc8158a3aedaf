#!/usr/bin/env bash
# Draws the dashboard ticker's race flag into assets/ with ImageMagick. The committed file is the
# output of this script; run it again after changing the drawing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/assets"
im=/usr/bin/convert
mkdir -p "$out"

# A chequered flag on a pole, slightly waving, on transparent ground.
squares=""
for row in 0 1 2 3; do
  for col in 0 1 2 3 4; do
    if [ $(((row + col) % 2)) = 0 ]; then
      x=$((14 + col * 9)); y=$((8 + row * 9 + (col % 2) * 2))
      squares="$squares -draw \"rectangle $x,$y $((x + 8)),$((y + 8))\""
    fi
  done
done
eval "\"$im\" -size 64x64 xc:none \
  -fill '#eeeeee' -stroke '#212121' -strokewidth 1 -draw \"polygon 13,7 58,9 58,46 13,44\" \
  -stroke none -fill '#111111' $squares \
  -fill '#bdbdbd' -draw \"rectangle 9,4 12,60\" -fill '#f5f5f5' -draw \"circle 10,4 12,4\" \
  \"$out/race_flag.png\""
echo "make-ticker-assets: wrote race_flag.png to $out"
