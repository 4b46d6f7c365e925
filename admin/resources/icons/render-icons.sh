#!/usr/bin/env bash
# Renders the administration views' SVG icons into the PNG files that the
# resources hold. Not part of the build: run it after changing a picture and
# commit the result. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for svg in *.svg; do
  size=32
  # The session editor's warning is drawn large.
  [ "$svg" = warning_exclamation.svg ] && size=64
  rsvg-convert -w "$size" -h "$size" "$svg" -o "${svg%.svg}.png"
done
