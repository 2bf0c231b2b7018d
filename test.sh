#!/usr/bin/env bash
# Builds Torvimo and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd build
# The entries mostly wait for their emulated sources' replies, not for the
# processor (the whole suite keeps about two processors busy): four times as
# many as there are processors run side by side, and never fewer than 32, so
# that a machine of two processors is kept busy too. CTest starts the
# longest first (their costs are in tests/durations.cmake).
n=$(nproc)
jobs=$(( n * 4 > 32 ? n * 4 : 32 ))
ctest --output-on-failure -j"$jobs" "$@"
