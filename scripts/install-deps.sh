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
  xvfb xauth openssl python3 python3-grpcio python3-protobuf
)
# The stand-in Vivado's datagrams (Tcl's udp package).
packages+=(tcl-udp)
# A VCD reader we did not write: the export tests convert with vcd2fst and
# fst2vcd, and the VCD import benchmark (bench/vcd_import_bench) runs vcd2fst
# beside the import.
packages+=(gtkwave)
# The HDL checks of the debug IP's generated and shipped sources.
packages+=(ghdl iverilog verilator)
# The viewer's font: Liberation Sans stands in for Arial with the same metrics.
packages+=(fonts-liberation)
# The trigger diagram's labels: Carlito stands in for Calibri with the same metrics.
packages+=(fonts-crosextra-carlito)
# The docking library draws its title-bar buttons from SVG pictures: without
# Qt's SVG plugins they stay blank (Nerith's tab areas).
packages+=(libqt5svg5)
# Real pointer drags in the viewer tests, on a virtual X server.
packages+=(xdotool)
# The README's pictures (docs/take-screenshots.sh): window grabs under Xvfb.
packages+=(imagemagick)
# Optional: clang with libFuzzer for the fuzz targets.
optional=(clang libclang-rt-14-dev)

missing=()
missing_optional=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
for p in "${optional[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing_optional+=("$p")
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then SUDO=sudo; else
    # Without root a missing optional package is only reported; a missing
    # required one stops the build.
    if [ ${#missing[@]} -ne 0 ]; then
      echo "Run as root (or install sudo) to install: ${missing[*]}" >&2; exit 1
    fi
    echo "Note: clang/libFuzzer not installed (${missing_optional[*]}); fuzz targets will be skipped."
    exit 0
  fi
fi
echo "Installing missing packages: ${missing[*]} ${missing_optional[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# Optional packages may be absent from a mirror; the required ones may not.
if [ ${#missing[@]} -ne 0 ]; then
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [ ${#missing_optional[@]} -ne 0 ]; then
  $SUDO apt-get install -y -qq --no-install-recommends "${missing_optional[@]}" >/dev/null 2>&1 || \
    echo "Note: clang/libFuzzer not installed; fuzz targets will be skipped."
fi
