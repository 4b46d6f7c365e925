#!/usr/bin/env bash
# The main job: what ./run.sh starts once the build is done.
#
#   scripts/main-job.sh [arguments]
#       The demonstration: a stand-in capture unit on loopback (on ports
#       the system chooses) and the Drune Client edition connected to it with
#       a demo project; a capture runs at once and its waves are shown. The
#       arguments go to the program after the demonstration's own.
#   scripts/main-job.sh --kernwell [arguments]
#       Kernwell with the arguments given, beside a stand-in capture unit on
#       loopback on the unit's usual ports (5000, 4999, 61234); when the unit
#       cannot listen there (another program holds a port), the job stops
#       with the unit's error instead of starting Kernwell.
#
# Environment: ZAR_DEMO_PASSWORD, the password of the demo unit's user
# ("demo" when not set; never printed); ZAR_BUILD_DIR, the build folder
# (build); ZAR_DEMO_DIR, the demonstration's working files (<build>/demo;
# Kernwell's stand-in unit keeps its storage in its standin-unit folder,
# <build>/standin-unit by default).
# The demonstration keeps everything under its working folder: the unit's
# storage, the project (copied there once, never over a file that is there)
# and the program's settings and unit list, so nothing of the user's own is
# read or changed.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ZAR_BUILD_DIR:-build}"

mode=demo
if [ "${1:-}" = "--kernwell" ]; then
  mode=kernwell
  shift
fi
program=DruneClient
[ "$mode" = kernwell ] && program=Kernwell
if [ ! -x "$build/bin/$program" ]; then
  echo "$build/bin/$program is missing: the build did not finish." >&2
  exit 1
fi

# Output that goes to a file is appended: the demonstration's script adds
# its lines to the same file, and no writer overwrites another's.
if [ -f /dev/stdout ]; then exec 1>>/dev/stdout; fi
if [ -f /dev/stderr ]; then exec 2>>/dev/stderr; fi

# Whatever this job started ends with it.
started=()
stop_started() {
  local pid children
  for pid in "${started[@]}"; do
    # What a started wrapper started in turn (xvfb-run's X server and the
    # program) ends with it: a wrapper that is stopped leaves its children.
    children=$(cat /proc/"$pid"/task/*/children 2>/dev/null || true)
    kill "$pid" 2>/dev/null || true
    [ -n "$children" ] && kill $children 2>/dev/null || true
  done
}
trap stop_started EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# This is a demonstration on loopback: the start-up version check asks a
# closed local port instead of the published address (it then only logs
# that the check failed). Set ZAR_TEST_VERSION_URL to override.
export ZAR_TEST_VERSION_URL="${ZAR_TEST_VERSION_URL:-https://127.0.0.1:1/ZdVersion.xml}"

# Starts the stand-in capture unit with its storage folder, its output going
# to a file, and waits for the line it prints once it listens; its ports
# ("dmt=.. kh=.. discovery=..") are then in $ready. A unit that ends or does
# not get ready within 30 s stops the job with what it said.
start_standin() {
  local storage="$1" out="$2"
  shift 2
  if [ ! -x "$build/bin/DruneStandin" ]; then
    echo "$build/bin/DruneStandin is missing: the build did not finish." >&2
    exit 1
  fi
  mkdir -p "$(dirname "$out")"
  # The output file exists before the stand-in starts: the started shell
  # opens it only later, and a read of a missing file would end this script
  # (set -e).
  : >"$out"
  "$build/bin/DruneStandin" --storage "$storage" --config standins/unit/demo-unit.json "$@" >"$out" 2>&1 &
  local standin=$!
  started+=("$standin")
  ready=""
  for _ in $(seq 300); do
    ready="$(sed -n 's/^DruneStandin ready //p' "$out")"
    [ -n "$ready" ] && return 0
    kill -0 "$standin" 2>/dev/null || break
    sleep 0.1
  done
  echo "The stand-in unit did not start:" >&2
  sed 's/^/  /' "$out" >&2
  exit 1
}

args=()
if [ "$mode" = kernwell ]; then
  # A stand-in capture unit on loopback (the unit's usual ports) for
  # Kernwell to connect to; Kernwell starts only once it listens.
  unit="${ZAR_DEMO_DIR:-$build}/standin-unit"
  start_standin "$unit" "$unit.out"
  echo "Stand-in capture unit on 127.0.0.1 ($ready), storage $unit"
else
  work="${ZAR_DEMO_DIR:-$build/demo}"
  mkdir -p "$work"
  work="$(cd "$work" && pwd)"

  # The stand-in unit takes free ports on 127.0.0.1 and prints them once it
  # listens; the program is told them (ZAR_TEST_UNIT_PORTS).
  start_standin "$work/unit" "$work/standin.out" --address 127.0.0.1 --dmt-port 0 --kh-port 0 --discovery-port 0
  export ZAR_TEST_UNIT_PORTS="$ready"
  echo "Stand-in capture unit on 127.0.0.1 ($ready), storage $work/unit"

  project="$work/demo-project.dpf"
  if [ -e "$project" ]; then
    echo "Demo project: $project (kept from an earlier run; remove it for a fresh copy)"
  else
    cp standins/unit/demo-project.dpf "$project.part"
    mv "$project.part" "$project"
    echo "Demo project: $project"
  fi

  # The program's settings, unit list and logs stay in the working folder.
  export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
  export ZAR_DEMO_PASSWORD="${ZAR_DEMO_PASSWORD:-demo}"
  args=(-project "$project" -source "$PWD/standins/unit/demo-capture.tcl")
  echo "Starting the Drune Client edition: it logs in to the unit, sends the project and runs one capture."
fi

run_program() {
  "$@" &
  started+=($!)
  local code=0
  wait "$!" || code=$?
  return "$code"
}

# Whether the X display that DISPLAY names can be opened (an ssh session whose
# forwarding ended, or a closed Xvfb, leaves DISPLAY naming a display that is
# gone): asked of the X library the program itself uses.
display_opens() {
  command -v python3 >/dev/null || return 0
  python3 - <<'PY' 2>/dev/null
import ctypes, sys
try:
    x11 = ctypes.CDLL("libX11.so.6")
except OSError:
    sys.exit(0)
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit(1)
x11.XCloseDisplay(display)
PY
}

if [ -n "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ] && ! display_opens; then
  echo "The display $DISPLAY cannot be opened." >&2
  unset DISPLAY
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  run_program "$build/bin/$program" "${args[@]}" "$@"
  exit $?
fi

# No display: the window still runs, on a virtual X server of its own.
if command -v xvfb-run >/dev/null; then
  echo "No display found: running $program under Xvfb (xvfb-run); its window is not visible here." >&2
  echo "Stop it with Ctrl+C, or drive it through its Python API (-python_api) or Tcl shell." >&2
  run_program xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bin/$program" "${args[@]}" "$@"
  exit $?
fi

echo "No display and no xvfb-run: running $program on the offscreen platform; its window is not visible." >&2
run_program env QT_QPA_PLATFORM=offscreen "$build/bin/$program" "${args[@]}" "$@"
