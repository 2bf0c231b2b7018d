#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when some are missing.
set -euo pipefail
need=(cmake g++ make ccache pkg-config qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
      libqcustomplot-dev libzip-dev libgl-dev
      poppler-utils)
# The fonts the tests draw with (tests/support/TestFonts.cpp), so that they
# give one verdict whatever other fonts the machine has: DejaVu, Liberation,
# the URW fonts and the faces that come with ghostscript.
need+=(fonts-dejavu-core fonts-liberation2 fonts-urw-base35 fonts-droid-fallback fonts-noto-mono)
[ "${TORVIMO_WITH_XVFB:-0}" = 1 ] && need+=(xvfb xauth)
# The sanitizer and fuzzing build (scripts/sanitize.sh, scripts/fuzz.sh):
# clang with its sanitizer and libFuzzer runtimes, and the symbolizer.
[ "${TORVIMO_WITH_CLANG:-0}" = 1 ] && need+=(clang libclang-rt-dev llvm)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing Debian packages: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
