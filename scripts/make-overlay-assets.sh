#!/usr/bin/env bash
# Draws the telemetry page's images (backgrounds, logos, overlay icons) into assets/ with
# ImageMagick. The committed files are the output of this script; run it again after changing a
# drawing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/assets"
im=/usr/bin/convert
font="Nimbus-Sans-Bold"
mkdir -p "$out"

# Layout-mode content background: dark carbon weave under the grid lines.
"$im" -size 1920x1080 gradient:'#2a3a4a-#0b0f14' \
  -fill none -stroke '#263238' -strokewidth 40 -draw "line -100,900 2100,300" \
  -stroke '#1e88e5' -strokewidth 3 -draw "line -100,940 2100,340" \
  -blur 0x0.6 -depth 8 "$out/grid_bg.png"

# VR-mode race background: an opaque deep-space gradient with a faint horizon, so overlays stay
# readable when the window is pinned inside a headset.
"$im" -size 1920x1080 radial-gradient:'#14213d-#02040a' \
  -fill none -stroke '#1f3b73' -strokewidth 2 -draw "line 0,640 1920,640" \
  -stroke '#0d1b2a' -strokewidth 1 \
  -draw "line 960,640 0,1080" -draw "line 960,640 480,1080" -draw "line 960,640 1440,1080" -draw "line 960,640 1920,1080" \
  -depth 8 -colors 256 "$out/vr_background.png"

# Top bar background: brushed dark metal with a blue racing stripe.
"$im" -size 1600x140 gradient:'#263238-#0b0f12' \
  -fill '#1565c0' -draw "polygon 0,120 1600,96 1600,104 0,128" \
  -fill '#ff5252' -draw "polygon 0,132 1600,108 1600,111 0,135" \
  "$out/background.png"

# Simulator link: a chequered-flag badge.
"$im" -size 160x48 xc:none -fill '#fafafa' -draw "roundrectangle 0,0 159,47 10,10" \
  -fill '#111111' -draw "rectangle 8,8 15,15" -draw "rectangle 24,8 31,15" -draw "rectangle 16,16 23,23" \
  -draw "rectangle 8,24 15,31" -draw "rectangle 24,24 31,31" -draw "rectangle 16,32 23,39" \
  -font "$font" -pointsize 20 -fill '#0d47a1' -annotate +42+32 'SIM LINK' \
  "$out/iracing_logo.png"

# Partner link (the configured partner's logo replaces it when set).
"$im" -size 160x48 xc:none -fill '#212121' -stroke '#69f0ae' -strokewidth 2 -draw "roundrectangle 1,1 158,46 10,10" \
  -stroke none -font "$font" -pointsize 20 -fill '#69f0ae' -annotate +24+31 'PARTNER' \
  "$out/partner_logo.png"

# VR goggles icon.
"$im" -size 64x64 xc:none -fill '#e0e0e0' -draw "roundrectangle 4,18 60,46 10,10" \
  -fill '#263238' -draw "ellipse 20,32 9,8 0,360" -draw "ellipse 44,32 9,8 0,360" \
  -fill '#e0e0e0' -draw "polygon 28,46 36,46 32,38" "$out/vr_icon.png"

# Help dialog picture: where the display checkboxes of the simulator's graphics options sit.
"$im" -size 800x420 xc:'#1c2329' -fill '#263238' -draw "roundrectangle 40,40 760,380 12,12" \
  -font "$font" -pointsize 26 -fill '#ffffff' -annotate +70+90 'Graphics Options' \
  -fill none -stroke '#90a4ae' -strokewidth 3 -draw "rectangle 80,140 110,170" -draw "rectangle 80,210 110,240" \
  -stroke '#ff5252' -strokewidth 4 -draw "line 84,144 106,166" -draw "line 106,144 84,166" \
  -draw "line 84,214 106,236" -draw "line 106,214 84,236" \
  -stroke none -fill '#eceff1' -pointsize 24 -annotate +130+164 'Fullscreen  (off)' -annotate +130+234 'Border  (off)' \
  -fill '#69f0ae' -annotate +80+320 'Restart the simulator after changing them' \
  "$out/overlay_placement_tips.png"

# Overlay header icons, 48 px on transparent ground.
icon() { "$im" -size 48x48 xc:none "$@"; }
icon -fill none -stroke '#ff5252' -strokewidth 5 -draw "arc 6,6 42,42 150,390" \
  -stroke '#ffffff' -strokewidth 4 -draw "line 24,24 36,12" -fill '#ffffff' -stroke none -draw "circle 24,24 24,28" \
  "$out/rpm.png"
icon -fill '#b0bec5' -draw "circle 24,24 24,6" -fill '#37474f' -draw "circle 24,24 24,14" \
  -fill '#b0bec5' -draw "rectangle 21,0 27,8" -draw "rectangle 21,40 27,48" -draw "rectangle 0,21 8,27" -draw "rectangle 40,21 48,27" \
  "$out/gear.png"
icon -fill none -stroke '#40c4ff' -strokewidth 5 -draw "arc 4,8 44,48 180,360" \
  -stroke '#ffffff' -strokewidth 4 -draw "line 24,28 38,16" "$out/speed.png"
icon -fill '#ffab40' -draw "roundrectangle 8,6 30,44 4,4" -fill '#263238' -draw "rectangle 12,10 26,20" \
  -fill none -stroke '#ffab40' -strokewidth 3 -draw "polyline 30,16 40,22 40,38 36,40" "$out/fuel.png"
icon -fill '#69f0ae' -draw "roundrectangle 14,4 34,44 5,5" -fill '#1b5e20' \
  -draw "rectangle 18,10 30,13" -draw "rectangle 18,18 30,21" -draw "rectangle 18,26 30,29" -draw "rectangle 18,34 30,37" \
  "$out/throttle.png"
icon -fill '#ff5252' -draw "roundrectangle 6,14 42,34 5,5" -fill '#b71c1c' \
  -draw "rectangle 11,19 37,22" -draw "rectangle 11,26 37,29" "$out/brake.png"

echo "make-overlay-assets: wrote the telemetry page images to $out"
