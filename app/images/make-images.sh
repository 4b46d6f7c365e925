#!/usr/bin/env bash
# Redraws the PNG pictures of the main program's shell from MakeImages.cpp.
# Not part of the build: run it after changing a picture and commit the result.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -O1 -fPIC MakeImages.cpp -o "$tmp/make-images" $(pkg-config --cflags --libs Qt5Gui)
QT_QPA_PLATFORM=offscreen "$tmp/make-images" "$PWD"
