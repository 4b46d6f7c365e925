#!/usr/bin/env bash
# Fuzzes the signal database reader for a while (default 300 s) with the
# seeds and the kept findings. Usage: tests/fuzz/run-fuzz.sh [seconds] [jobs]
# New corpus entries go to build/fuzz/corpus; crashes to build/fuzz/crashes.
# Keep a crash input as a regression fixture in tests/sdf/data/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-300}
jobs=${2:-1}
target=build/fuzz/sdf_fuzz
if [ ! -x "$target" ]; then
  echo "Build first (./test.sh or scripts/build.sh); the fuzz target needs clang." >&2
  exit 1
fi
root=$(pwd)
mkdir -p build/fuzz/corpus build/fuzz/crashes
cd build/fuzz  # the job logs (fuzz-N.log) land here
exec ./sdf_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -jobs="$jobs" -workers="$jobs" -artifact_prefix=crashes/ \
  corpus "$root/tests/fuzz/corpus" "$root/tests/sdf/data/fuzz"
