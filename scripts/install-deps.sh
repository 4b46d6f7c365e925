#!/usr/bin/env bash
# Installs the Debian 12 packages the suite needs, only those that are
# missing; silent when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qtbase5-private-dev libqt5charts5-dev
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
  tcl8.6-dev libcurl4-openssl-dev libgmp-dev zlib1g-dev
  libqt-advanced-docking-system-dev
  xvfb xauth openssl python3 python3-grpcio
)
# Optional: clang with libFuzzer for the fuzz targets.
optional=(clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}" "${optional[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then SUDO=sudo; else
    echo "Run as root (or install sudo) to install: ${missing[*]}" >&2; exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# Optional packages may be absent from a mirror; the required ones may not.
$SUDO apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${optional[@]}" >/dev/null 2>&1 || \
  echo "Note: clang/libFuzzer not installed; fuzz targets will be skipped."
