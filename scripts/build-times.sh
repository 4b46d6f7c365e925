#!/usr/bin/env bash
# Clean build of a fresh clone, measured: wall time, compiler-cache hit rate
# (with the compilations that missed) and the ten slowest compilations.
#
#   scripts/build-times.sh [options] [folder]
#     --cores N        build on N cores only (taskset) with N jobs
#     --cache-dir DIR  use this ccache folder (an empty one measures a cold
#                      cache; give the same one again for the warm figure)
#     --ref REF        the commit to clone (default: HEAD)
#     --test           run ./test.sh in the clone after the build, timed
#     --keep           keep the clone (default: removed at the end)
#   folder: where the clone goes (must not exist; default: a new folder
#   under /tmp).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cores=""
cache_dir=""
ref=HEAD
run_tests=0
keep=0
folder=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cores) cores=$2; shift 2 ;;
    --cache-dir) cache_dir=$2; shift 2 ;;
    --ref) ref=$2; shift 2 ;;
    --test) run_tests=1; shift ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "Unknown option $1" >&2; exit 2 ;;
    *) folder=$1; shift ;;
  esac
done

if ! command -v ccache >/dev/null; then
  echo "ccache is not installed: nothing to measure." >&2
  exit 1
fi
if [ -n "$cores" ] && ! [[ "$cores" =~ ^[1-9][0-9]*$ ]]; then
  echo "--cores takes a number of cores." >&2
  exit 2
fi
if [ -z "$folder" ]; then
  folder=$(mktemp -d /tmp/zarnith-build-times.XXXXXX)
  rmdir "$folder"
elif [ -e "$folder" ]; then
  echo "$folder exists already: give a new folder." >&2
  exit 2
fi
commit=$(git -C "$repo" rev-parse --verify "$ref^{commit}")

cleanup() {
  if [ "$keep" -eq 0 ]; then
    rm -rf "$folder"
  fi
}
trap cleanup EXIT

# Every command of the measurement runs on the chosen cores only; nproc in
# the build scripts then counts those cores.
pin=()
if [ -n "$cores" ]; then
  pin=(taskset -c "0-$((cores - 1))")
fi
if [ -n "$cache_dir" ]; then
  mkdir -p "$cache_dir"
  export CCACHE_DIR
  CCACHE_DIR=$(cd "$cache_dir" && pwd)
fi
# This build's own counters, whatever else uses the cache meanwhile.
stats_log=$(mktemp /tmp/zarnith-ccache-stats.XXXXXX)
export CCACHE_STATSLOG=$stats_log

git clone --quiet --no-checkout "$repo" "$folder"
git -C "$folder" checkout --quiet "$commit"

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", b - a }'; }

start=$(now)
"${pin[@]}" "$folder/scripts/build.sh"
built=$(now)
test_status=0
if [ "$run_tests" -eq 1 ]; then
  "${pin[@]}" "$folder/test.sh" >"$folder/test.log" 2>&1 || test_status=$?
fi
tested=$(now)

echo
echo "Commit $commit, clone in $folder"
echo "Cores: ${cores:-all ($(nproc))}; ccache folder: $(ccache -k cache_dir)"
echo "Configure and build: $(seconds "$start" "$built") s"
if [ "$run_tests" -eq 1 ]; then
  echo "./test.sh afterwards: $(seconds "$built" "$tested") s (exit status $test_status)"
  if [ "$test_status" -ne 0 ]; then
    tail -40 "$folder/test.log" | sed 's/^/  /'
  fi
fi
echo
echo "Compiler cache, this build only:"
ccache --show-log-stats | sed -n '1,5p'
# The log names each compilation ("# file") before its counters.
missed=$(awk '/^# / { file = $2 } /^cache_miss$/ { print file }' "$stats_log")
if [ -n "$missed" ]; then
  echo "Missed ($(printf '%s\n' "$missed" | wc -l)), first twenty:"
  printf '%s\n' "$missed" | head -20 | sed 's/^/  /'
fi
rm -f "$stats_log"

echo
echo "Ten slowest build steps (Ninja's log):"
awk -F '\t' '!/^#/ && !seen[$1 FS $2]++ { printf "%8.1f s  %s\n", ($2 - $1) / 1000, $4 }' "$folder/build/.ninja_log" \
  | sort -rn | head -10
[ "$keep" -eq 1 ] && echo && echo "Kept $folder"
exit "$test_status"
