#!/usr/bin/env bash
# Builds Torvimo and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd build
# The entries mostly wait for their emulated sources' replies, not for the
# processor (a processor is busy a fifth of the time with five entries on
# it): four times as many as there are processors run side by side.
ctest --output-on-failure -j"$(( $(nproc) * 4 ))" "$@"
