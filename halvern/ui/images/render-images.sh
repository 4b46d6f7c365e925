#!/usr/bin/env bash
# Renders the run-capture page's and the signal views' SVG pictures into the
# PNG files that the resources hold (funnel and chevron stay SVG). Not part
# of the build: run it after changing a picture and commit the result.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for svg in *.svg; do
  case "$svg" in
    funnel.svg|chevron_down.svg) continue ;;
    and-512.svg|or-512.svg) size=512 ;;
    *) size=32 ;;
  esac
  rsvg-convert -w "$size" -h "$size" "$svg" -o "${svg%.svg}.png"
done
