#!/usr/bin/env bash
# The main job: what ./run.sh starts once the build is done. It starts the
# main program (Kernwell) with the arguments given, beside a stand-in
# capture unit on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x build/bin/Kernwell ]; then
  echo "build/bin/Kernwell is missing: the build did not finish." >&2
  exit 1
fi

# A stand-in capture unit on loopback (default ports) for the main program
# to connect to; it ends with the main program.
if [ -x build/bin/DruneStandin ]; then
  build/bin/DruneStandin --storage build/standin-unit --config standins/unit/demo-unit.json &
  standin=$!
  trap 'kill "$standin" 2>/dev/null || true' EXIT
fi

# This is a demonstration on loopback: the start-up version check asks a
# closed local port instead of the published address (it then only logs
# that the check failed). Set ZAR_TEST_VERSION_URL to override.
export ZAR_TEST_VERSION_URL="${ZAR_TEST_VERSION_URL:-https://127.0.0.1:1/ZdVersion.xml}"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  build/bin/Kernwell "$@"
  exit $?
fi

# No display: the window still runs, on a virtual X server of its own.
if command -v xvfb-run >/dev/null; then
  echo "No display found: running Kernwell under Xvfb (xvfb-run); its window is not visible here." >&2
  echo "Stop it with Ctrl+C, or drive it through its Python API (-python_api) or Tcl shell." >&2
  xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/Kernwell "$@"
  exit $?
fi

echo "No display and no xvfb-run: running Kernwell on the offscreen platform; its window is not visible." >&2
QT_QPA_PLATFORM=offscreen build/bin/Kernwell "$@"
