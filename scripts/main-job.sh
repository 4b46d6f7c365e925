#!/usr/bin/env bash
# The main job: what ./run.sh starts once the build is done.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x build/bin/Kernwell ]; then
  exec build/bin/Kernwell "$@"
fi
echo "The main program is not part of this build yet; running the test suite instead."
exec ctest --test-dir build -j "$(nproc)" --output-on-failure
