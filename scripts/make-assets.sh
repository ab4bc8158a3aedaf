#!/usr/bin/env bash
# Draws the splash and logo images into assets/ with ImageMagick. The committed files are the
# output of this script; run it again after changing a drawing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/assets"
im=/usr/bin/convert
font="Nimbus-Sans-Bold"
mkdir -p "$out"

# Splash background: a dark asphalt gradient with a sweeping racing line and grid stripes.
"$im" -size 1280x720 gradient:'#0d1b2a-#000000' \
  -fill none -stroke '#1e88e5' -strokewidth 18 -draw "bezier -40,620 300,420 700,760 1320,260" \
  -stroke '#ffffff' -strokewidth 3 -draw "bezier -40,660 320,470 720,800 1320,300" \
  -stroke '#263238' -strokewidth 2 \
  -draw "line 0,120 1280,120" -draw "line 0,240 1280,240" -draw "line 0,360 1280,360" -draw "line 0,480 1280,480" \
  -draw "line 160,0 160,720" -draw "line 480,0 480,720" -draw "line 800,0 800,720" -draw "line 1120,0 1120,720" \
  -blur 0x1.2 "$out/splash_bg.png"

# Logo: a stylised hawk wing over the word mark, on transparent ground.
"$im" -size 480x160 xc:none \
  -fill '#448aff' -stroke none -draw "polygon 40,70 150,20 250,30 180,50 300,45 200,75 120,80" \
  -fill '#ffffff' -draw "polygon 60,75 140,45 210,52 150,70" \
  -font "$font" -pointsize 64 -fill '#ffffff' -stroke '#448aff' -strokewidth 1 -annotate +40+140 'GRIDHAWK' \
  "$out/gridhawklogo.png"

# World chat card background: a night track with blurred grandstand lights.
"$im" -size 1200x650 gradient:'#102a43-#05070a' \
  -fill none -stroke '#f5a623' -strokewidth 10 -draw "bezier -40,560 400,420 760,640 1240,470" \
  -stroke '#ffffff' -strokewidth 2 -draw "bezier -40,590 420,450 780,670 1240,500" \
  -stroke none -fill '#ffe08a' -draw "circle 120,90 128,90" -draw "circle 330,70 338,70" \
  -draw "circle 560,95 568,95" -draw "circle 800,65 808,65" -draw "circle 1040,85 1048,85" \
  -blur 0x6 "$out/coverphoto.png"

# Loading animation: twelve frames of a rotating arc.
tmp="$(mktemp -d)"
for i in $(seq 0 11); do
  angle=$((i * 30))
  "$im" -size 64x64 xc:none -fill none -stroke '#37474f' -strokewidth 6 -draw "circle 32,32 32,8" \
    -stroke '#448aff' -draw "arc 8,8 56,56 $angle,$((angle + 90))" "$tmp/frame_$(printf %02d "$i").png"
done
"$im" -delay 6 -loop 0 -dispose background "$tmp"/frame_*.png "$out/splash_loading.gif"
rm -rf "$tmp"
echo "make-assets: wrote splash_bg.png, gridhawklogo.png, coverphoto.png, splash_loading.gif to $out"

# The driver, visor, trophy, black-box and promo overlay images, with the mascot's frames.
if pkg-config --exists Qt6Gui; then
  drawer="$(mktemp -d)/draw_driver_assets"
  g++ -std=c++20 -fPIC "$root/tools/assets/draw_driver_assets.cpp" -o "$drawer" $(pkg-config --cflags --libs Qt6Gui)
  QT_QPA_PLATFORM=offscreen "$drawer" "$out"
  rm -rf "$(dirname "$drawer")"
fi
