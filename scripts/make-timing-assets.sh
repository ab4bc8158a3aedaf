#!/usr/bin/env bash
# Draws the pictures of the timing, car and track overlays into assets/ with ImageMagick. The
# committed files are the output of this script; run it again after changing a drawing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/assets"
im=/usr/bin/convert
mkdir -p "$out"

icon() { "$im" -size 48x48 xc:none "$@"; }

# TrackProgress: a map pin, the asphalt strip, and the player's round bubble picture.
icon -fill '#ffd740' -draw "circle 24,18 24,4" -draw "polygon 13,24 35,24 24,46" \
  -fill '#263238' -draw "circle 24,18 24,12" "$out/pointer.png"
"$im" -size 1012x80 gradient:'#3a4046-#22272b' \
  -fill '#2e3338' -draw "rectangle 0,34 1012,46" \
  -stroke '#f5f5f5' -strokewidth 2 -draw "line 0,40 40,40" -draw "line 80,40 120,40" -draw "line 160,40 200,40" \
  -draw "line 240,40 280,40" -draw "line 320,40 360,40" -draw "line 400,40 440,40" -draw "line 480,40 520,40" \
  -draw "line 560,40 600,40" -draw "line 640,40 680,40" -draw "line 720,40 760,40" -draw "line 800,40 840,40" \
  -draw "line 880,40 920,40" -draw "line 960,40 1000,40" \
  -stroke '#c62828' -strokewidth 4 -draw "line 0,2 1012,2" -draw "line 0,78 1012,78" \
  -attenuate 0.4 +noise Gaussian -depth 8 "$out/track_texture.png"
"$im" -size 52x52 xc:none -fill '#ffab00' -draw "circle 26,26 26,0" \
  -fill '#ff6f00' -draw "polygon 6,40 46,14 50,22 12,48" \
  -fill '#212121' -draw "roundrectangle 16,20 36,32 4,4" "$out/racer_bg.png"

# LiveDelta: a stopwatch.
icon -stroke '#ffffff' -strokewidth 4 -fill none -draw "circle 24,27 24,10" \
  -fill '#ffffff' -stroke none -draw "rectangle 20,2 28,7" \
  -stroke '#69f0ae' -strokewidth 4 -draw "line 24,27 33,18" "$out/delta.png"

# SectorTracker: a track split into three coloured sectors.
icon -fill none -strokewidth 6 -stroke '#e040fb' -draw "arc 6,6 42,42 -90,30" \
  -stroke '#69f0ae' -draw "arc 6,6 42,42 30,150" -stroke '#ff5252' -draw "arc 6,6 42,42 150,270" \
  "$out/sector_icon.png"

# Proximity: a car from above with warning waves on both sides.
icon -fill '#eceff1' -draw "roundrectangle 17,6 31,42 5,5" -fill '#263238' -draw "rectangle 19,12 29,18" \
  -fill none -stroke '#ffab40' -strokewidth 3 -draw "ellipse 24,24 16,12 150,210" -draw "ellipse 24,24 16,12 -30,30" \
  -draw "ellipse 24,24 21,16 150,210" -draw "ellipse 24,24 21,16 -30,30" \
  "$out/blindspot.png"

# TireHeat and TireWear: a tyre, with a flame for the heat.
icon -fill '#212121' -draw "circle 24,24 24,3" -fill '#616161' -draw "circle 24,24 24,13" \
  -fill '#bdbdbd' -draw "circle 24,24 24,19" "$out/tire.png"
icon -fill '#212121' -draw "circle 20,28 20,9" -fill '#bdbdbd' -draw "circle 20,28 20,22" \
  -fill '#ff5252' -draw "polygon 30,22 36,2 40,12 46,6 44,24" -fill '#ffd740' -draw "polygon 35,22 38,12 42,22" \
  "$out/tire_heat.png"

# TrackOverlay: a closed circuit outline.
icon -fill none -stroke '#40c4ff' -strokewidth 4 \
  -draw "path 'M 10,34 C 4,20 14,6 26,10 C 34,13 30,22 38,20 C 46,18 46,36 36,40 C 26,44 14,44 10,34 Z'" \
  "$out/track_icon.png"

echo "make-timing-assets: wrote the timing, car and track overlay pictures to $out"
