#!/usr/bin/env bash
# Takes the README's pictures (docs/*.png) from the real programs, on a
# virtual X server of its own: the main job's demonstration (Drune Client
# after its capture), Kernwell with the demo project, Halvern, Nerith with
# the demonstration's capture, Mergent, and the stand-in unit's own output;
# Halvern after a capture over two stand-in units, with the merged waves
# (the multi-unit road's window test takes that picture); the viewer's name
# column and marker bar (its case of names and markers takes those).
# Needs the build (build/bin), Xvfb (xvfb-run), xdotool and ImageMagick
# (import, convert), which scripts/install-deps.sh installs.
#
#   docs/take-screenshots.sh            # writes docs/*.png
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != --inside ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" --inside
fi

build="${ZAR_BUILD_DIR:-build}"
work="$(mktemp -d /tmp/zar-screenshots-XXXXXX)"
started=()
stop_started() {
  local pid
  for pid in "${started[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}
trap stop_started EXIT

export ZAR_TEST_VERSION_URL="https://127.0.0.1:1/ZdVersion.xml"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"

# The id of the first visible window whose title matches, once it is there.
window_of() {
  timeout 60 xdotool search --sync --onlyvisible --name "$1" | head -1
}

# Grabs a window (or the whole screen) into docs/<name>.png as a small
# palette picture; the window has a few seconds to paint first.
grab() {
  local name="$1" window="$2"
  sleep 3
  import -window "$window" "$work/$name-full.png"
  # The screen around the windows is black: cut away.
  convert "$work/$name-full.png" -trim +repage -resize '1280x800>' -colors 256 "PNG8:docs/$name.png"
  echo "docs/$name.png: $(stat -c %s "docs/$name.png") bytes"
}

# Ends one program this script started (at once if it does not end when
# asked to).
stop() {
  kill "$1" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Drune Client: the main job's demonstration, once its capture is shown.
ZAR_DEMO_DIR="$work/demo" scripts/main-job.sh >"$work/demo.out" 2>&1 &
job=$!
started+=("$job")
for _ in $(seq 1200); do
  grep -q '^Demo: capture done' "$work/demo.out" && break
  kill -0 "$job" 2>/dev/null || break
  sleep 0.1
done
grep -q '^Demo: capture done' "$work/demo.out" || { cat "$work/demo.out" >&2; exit 1; }
grab drune-client "$(window_of 'Drune Client')"
stop "$job"

# The stand-in unit has no window: its own output and its storage after
# the demonstration's capture.
{
  echo "\$ build/bin/DruneStandin --storage build/demo/unit --config standins/unit/demo-unit.json --dmt-port 0 ..."
  sed -n 's/dmt=[0-9]*/dmt=40001/; s/kh=[0-9]*/kh=40002/; s/discovery=[0-9]*/discovery=40003/; /^DruneStandin ready/p' \
    "$work/demo/standin.out"
  echo
  echo "\$ find build/demo/unit/home -type f"
  (cd "$work/demo/unit" && find home -type f | sort | sed 's|^|build/demo/unit/|')
  echo
  echo "\$ tail -4 build/demo/unit/log/DruneStandin.log"
  tail -4 "$work/demo/unit/log/DruneStandin.log" | cut -c1-110
} >"$work/standin.txt"
convert -background white -fill black -font Liberation-Mono -pointsize 14 -border 12 -bordercolor white \
  "label:$(cat "$work/standin.txt")" -colors 64 PNG8:docs/drune-standin.png
echo "docs/drune-standin.png: $(stat -c %s docs/drune-standin.png) bytes"

# Starts a program, grabs its window (whose title matches; "root" for the
# whole screen once a window of that title is up) and ends it.
#   shoot <picture name> <window title> <root|window> <program> [arguments]
shoot() {
  local name="$1" title="$2" what="$3"
  shift 3
  "$@" >"$work/$name.out" 2>&1 &
  local pid=$!
  started+=("$pid")
  local window
  window="$(window_of "$title")"
  [ "$what" = root ] && window=root
  grab "$name" "$window"
  stop "$pid"
}

# Kernwell with a copy of the demo project; Nerith with the demonstration's
# capture; Mergent's window.
cp standins/unit/demo-project.dpf "$work/demo-project.dpf"
shoot kernwell Kernwell window "$build/bin/Kernwell" -project "$work/demo-project.dpf"
shoot nerith Nerith window "$build/bin/Nerith" --project "$work/demo/unit/home/captures/lu11/cu0_dg0.sdf"

# Mergent with two units' raw captures and their output: the captures and
# the configuration are written here, the configuration is remembered as
# the last one and loaded through File > Load.
mkdir -p "$work/mergent" "$XDG_CONFIG_HOME/ZARNITH Labs"
python3 - "$work/mergent" <<'PY'
import struct, sys
folder = sys.argv[1]
def capture(name, signals, samples, counter, frequency, value):
    xml = '<RawDataInfo Uuid="{da9cf284-1b1f-4852-9de5-1849e0804fd0}">\n  <Signals>\n'
    for signal, width in signals:
        xml += '    <Signal Name="%s" Width="%d"/>\n' % (signal, width)
    xml += ('  </Signals>\n  <Capture NrOfCaptures="1" SamplesPerCapture="%d" TriggerPosition="100" '
            'TriggerLatency="0" SamplingFrequency="%d" CrossTriggerFrequency="100000000"/>\n</RawDataInfo>\n'
            % (samples, frequency))
    open('%s/%s.rawi' % (folder, name), 'w').write(xml)
    record = 2 * ((sum(width for _, width in signals) + 15) // 16)
    open('%s/%s.rawd' % (folder, name), 'wb').write(b''.join(value(n).to_bytes(record, 'little') for n in range(samples)))
    open('%s/%s.rawt' % (folder, name), 'wb').write(struct.pack('<II', 0, counter))
capture('unit_a', [('data', 8), ('valid', 1), ('state', 3)], 2048, 1000, 100000000,
        lambda n: (n & 0xFF) | (((n // 7) & 1) << 8) | (((n // 100) % 6) << 9))
capture('unit_b', [('data', 8), ('ready', 1)], 1024, 1060, 50000000, lambda n: ((n * 3) & 0xFF) | (((n // 5) & 1) << 8))
inputs = ''
for number, (name, colour) in enumerate([('unit_a', '#b8a000'), ('unit_b', '#6d9700')], 1):
    inputs += ('    <RawFile id="%d" title="File %d">\n      <Config name="%s.rawi" label="File_%d" color="%s" '
               'useColor="true" prefixSignals="true" selectAllSignals="true"/>\n      <CrossTriggering master="false"/>\n'
               '      <Alignment offsetValue="0" offsetUnit="ns"/>\n    </RawFile>\n' % (number + 1, number, name, number, colour))
open(folder + '/fusion.mgc', 'w').write(
    '<?xml version="1.0" encoding="UTF-8"?>\n<Mergent uuid="1554e12f-ab65-44e3-ac6d-114c99102a48">\n  <InputFiles>\n'
    + inputs + '  </InputFiles>\n  <OutputFile format="sdf" name="fused.sdf">\n    <Signals alignOnClocks="true" '
    'alignResolution="ns" useCrossTriggering="true"/>\n  </OutputFile>\n</Mergent>\n')
PY
printf '[Config]\nFile=%s\n' "$work/mergent/fusion.mgc" >"$XDG_CONFIG_HOME/ZARNITH Labs/Mergent.conf"
"$build/bin/Mergent" >"$work/mergent.out" 2>&1 &
mergent=$!
started+=("$mergent")
window="$(window_of '^Mergent$')"
# Without a window manager a window takes the keys once it has the focus.
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key alt+f
sleep 1
xdotool key l
dialog="$(window_of 'Select configuration file')"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key Return
window_of 'fusion.mgc' >/dev/null
grab mergent "$window"
stop "$mergent"

# Halvern after a capture over two stand-in units (their host mediators,
# unit clients and the fusion tool run as real processes): the multi-unit
# road's window test draws the window with the merged waves on this X
# server and keeps the picture in the build.
QT_QPA_PLATFORM=xcb "$build/tests/tst_multiunitroad" MultiUnitRoadWindowTest captureShowsTheMergedWaves \
  >"$work/halvern.out" 2>&1 || { tail -40 "$work/halvern.out" >&2; exit 1; }
convert "$build/roads/halvern-merged-waves.png" -resize '1280x800>' -colors 256 PNG8:docs/halvern.png
echo "docs/halvern.png: $(stat -c %s docs/halvern.png) bytes"

# The viewer's name column and marker bar at the default font: the
# viewer's case of names and markers keeps its pictures on this X server.
ZAR_PICTURE_DIR="$work/viewer" QT_QPA_PLATFORM=xcb "$build/tests/tst_viewer" NamesAndMarkersTest \
  >"$work/viewer.out" 2>&1 || { tail -40 "$work/viewer.out" >&2; exit 1; }
for picture in names markers; do
  convert "$work/viewer/$picture.png" -colors 256 "PNG8:docs/viewer-$picture.png"
  echo "docs/viewer-$picture.png: $(stat -c %s "docs/viewer-$picture.png") bytes"
done

rm -rf "$work"
