#!/usr/bin/env bash
# Fuzzes one reader for a while (default 300 s) with its seeds and its kept
# findings. Usage: tests/fuzz/run-fuzz.sh [seconds] [jobs] [target]
# where target is sdf (the signal database reader, the default), project
# (the project file reader), fpgadb (the device database reader) or vcd
# (the VCD import).
# New corpus entries go to build/fuzz/corpus-<target>; crashes to
# build/fuzz/crashes-<target>. Keep a crash input as a regression fixture:
# tests/sdf/data/fuzz/ for sdf, tests/config/data/fuzz/<target>/ for
# project and fpgadb, tests/viewer/data/fuzz/vcd/ for vcd.
#
# The readers of files and messages from outside are targets too: rawi (raw
# data info file), rsdf (remote database pointer), wavescfg (wave
# configuration beside a database), settings (settings bundle), clocking
# (clocking tables), update (unit update file), capturecfg (the stand-in
# unit's capture configuration request), busnames (the design tool's bus
# names), mgc (the fusion configuration), hvn and ner (the project files of
# Halvern and Nerith). Their kept inputs are in
# tests/<folder>/data/fuzz-<target>/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-300}
jobs=${2:-1}
target=${3:-sdf}
root=$(pwd)
seeds=""
case "$target" in
  hvn) folder=halvern ;;
  ner) folder=nerith ;;
  rawi|rsdf) folder=sdf ;;
  wavescfg|settings) folder=viewer ;;
  clocking) folder=coreinsertion ;;
  update) folder=admin ;;
  capturecfg) folder=standins ;;
  busnames) folder=insertion ;;
  mgc) folder=mergent ;;
  *) folder="" ;;
esac
if [ -n "$folder" ]; then
  seeds="$root/tests/fuzz/corpus-$target"
  findings="$root/tests/$folder/data/fuzz-$target"
fi
[ -n "$seeds" ] || case "$target" in
  sdf) seeds="$root/tests/fuzz/corpus"; findings="$root/tests/sdf/data/fuzz" ;;
  project|fpgadb) seeds="$root/tests/fuzz/corpus-$target"; findings="$root/tests/config/data/fuzz/$target" ;;
  vcd) seeds="$root/tests/fuzz/corpus-vcd"; findings="$root/tests/viewer/data/fuzz/vcd" ;;
  *) echo "Unknown target \"$target\": use sdf, project, fpgadb or vcd." >&2; exit 1 ;;
esac
program=build/fuzz/${target}_fuzz
if [ ! -x "$program" ]; then
  echo "Build first (./test.sh or scripts/build.sh); the fuzz targets need clang." >&2
  exit 1
fi
mkdir -p "build/fuzz/corpus-$target" "build/fuzz/crashes-$target"
cd build/fuzz  # the job logs (fuzz-N.log) land here
exec "./${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -jobs="$jobs" -workers="$jobs" -artifact_prefix="crashes-$target/" \
  "corpus-$target" "$seeds" "$findings"
