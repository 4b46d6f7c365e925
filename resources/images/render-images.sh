#!/usr/bin/env bash
# Renders the viewer's SVG pictures into the PNG files that the resources
# hold: each toolbar icon at 24 pixels and at 48 (the "@2x" file, used on
# high-density screens), the window icons at 96 and the dialogs' icon file. Not part of the build: run
# it after changing a picture and commit the result. Needs rsvg-convert
# (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for svg in icons/*.svg; do
  png="${svg%.svg}.png"
  rsvg-convert -w 24 -h 24 "$svg" -o "$png"
  rsvg-convert -w 48 -h 48 "$svg" -o "${svg%.svg}@2x.png"
done
rsvg-convert -w 96 -h 96 Syrinth.svg -o Syrinth_96.png
# The docking viewer's window icon.
rsvg-convert -w 96 -h 96 Nerith.svg -o Nerith.png
# The dialogs' window icon: 16, 32 and 48 pixels in one icon file.
tmp=$(mktemp -d)
for size in 16 32 48; do
  rsvg-convert -w $size -h $size Syrinth.svg -o "$tmp/$size.png"
done
./make-ico.py SyrinthIcon.ico "$tmp/16.png" "$tmp/32.png" "$tmp/48.png"
rm -r "$tmp"
# The data group selector's multiplexer, shown at 30 x 50 and drawn at twice that.
rsvg-convert -w 60 -h 100 datagroups/mux-4-input.svg -o datagroups/mux-4-input.png
# Halvern's unit panel and log dialogs.
rsvg-convert -w 64 -h 64 halvern/close-button.svg -o halvern/close-button-64.png
rsvg-convert -w 64 -h 64 halvern/add-item.svg -o halvern/add-item-64.png
rsvg-convert -w 48 -h 48 halvern/refresh.svg -o halvern/refresh.png
rsvg-convert -w 48 -h 48 halvern/round-warning.svg -o halvern/round_warning.png
# Mergent's window icon, drawn with ImageMagick (three captures into one).
convert -size 96x96 xc:none -fill '#263238' -draw 'roundrectangle 4,4 91,91 14,14' -fill none -strokewidth 7 \
  -stroke '#B8A000' -draw "path 'M 14,24 C 44,24 44,48 70,48'" -stroke '#6D9700' -draw "line 14,48 70,48" \
  -stroke '#344A87' -draw "path 'M 14,72 C 44,72 44,48 70,48'" -stroke none -fill '#ECEFF1' \
  -draw 'circle 76,48 85,48' PNG32:mergent/Mergent.png
