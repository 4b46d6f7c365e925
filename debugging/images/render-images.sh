#!/usr/bin/env bash
# Renders the trigger editor's SVG pictures into the PNG files that the
# resources hold. Not part of the build: run it after changing a picture and
# commit the result. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
rsvg-convert -w 16 -h 16 Analyzer/Add.svg -o Analyzer/Add.png
rsvg-convert -w 16 -h 16 Analyzer/RemoveNotGood.svg -o Analyzer/RemoveNotGood.png
rsvg-convert -w 20 -h 20 momentum/pencil.svg -o momentum/pencil.png
rsvg-convert -w 20 -h 20 momentum/tag-blue.svg -o momentum/tag-blue.png
rsvg-convert -w 10 -h 10 GlyphPack/double-arrow-left.svg -o GlyphPack/double-arrow-left.png
rsvg-convert -w 10 -h 10 GlyphPack/double-arrow-right.svg -o GlyphPack/double-arrow-right.png
