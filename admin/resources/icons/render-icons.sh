#!/usr/bin/env bash
# Renders the connection panel's SVG icons into the PNG files that the
# resources hold. Not part of the build: run it after changing a picture and
# commit the result. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for svg in *.svg; do
  rsvg-convert -w 32 -h 32 "$svg" -o "${svg%.svg}.png"
done
