#!/usr/bin/env bash
# The main job: what ./run.sh starts once the build is done.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x build/bin/Kernwell ]; then
  # A stand-in capture unit on loopback (default ports) for the main program
  # to connect to; it ends with the main program.
  if [ -x build/bin/DruneStandin ]; then
    build/bin/DruneStandin --storage build/standin-unit --config standins/unit/demo-unit.json &
    standin=$!
    trap 'kill "$standin" 2>/dev/null || true' EXIT
  fi
  build/bin/Kernwell "$@"
  exit $?
fi
echo "The main program is not part of this build yet; running the test suite instead."
exec ctest --test-dir build -j "$(nproc)" --output-on-failure
