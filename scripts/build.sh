#!/usr/bin/env bash
# Configures and builds into ./build: the targets named as arguments (and
# what they link), or everything when none is named.
set -euo pipefail
cd "$(dirname "$0")/.."
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # The cache keys hold paths relative to the checkout and not the build
  # folder, so a clone in another folder reuses what this one compiled.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi
# TORVIMO_WARNINGS_AS_ERRORS=1 (as CI runs it) makes every warning an error;
# otherwise a warning is printed and the build goes on. Given each time, so
# that a build folder never keeps the other setting.
werror=OFF
if [ "${TORVIMO_WARNINGS_AS_ERRORS:-0}" = 1 ]; then
  werror=ON
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIMO_WARNINGS_AS_ERRORS="$werror" "${launcher[@]}" >/dev/null
targets=()
for t in "$@"; do
  targets+=(--target "$t")
done
cmake --build build -j"$(nproc)" "${targets[@]}"
