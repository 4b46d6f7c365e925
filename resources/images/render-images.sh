#!/usr/bin/env bash
# Renders the viewer's SVG pictures into the PNG files that the resources
# hold: each toolbar icon at 24 pixels and at 48 (the "@2x" file, used on
# high-density screens), the window icon at 96. Not part of the build: run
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
