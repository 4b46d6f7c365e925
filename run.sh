#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main job.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
exec scripts/main-job.sh "$@"
