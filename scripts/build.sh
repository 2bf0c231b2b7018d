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
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
targets=()
for t in "$@"; do
  targets+=(--target "$t")
done
if [ "${TORVIMO_WARNINGS_AS_ERRORS:-0}" != 1 ]; then
  cmake --build build -j"$(nproc)" "${targets[@]}"
  exit 0
fi
# TORVIMO_WARNINGS_AS_ERRORS=1 (as CI runs it): a warning fails the build.
# The compiler's flags stay the same either way (an -Werror would make every
# object miss the compiler cache filled by a build without it); the build's
# output is kept and read instead. The cache replays the warnings it stored
# with an object, so an object taken from it still shows its warnings. An
# object already up to date in build/ is not compiled again and shows none:
# CI builds a fresh clone.
log=build/build-output.log
cmake --build build -j"$(nproc)" "${targets[@]}" 2>&1 | tee "$log"
# Every line of the compiler's or the linker's that holds "warning:", but not
# make's own (a clock skew, a jobserver).
warnings=$(grep -a 'warning:' "$log" | grep -av -E '^g?make(\[[0-9]+\])?: ' || true)
if [ -n "$warnings" ]; then
  count=$(printf '%s\n' "$warnings" | wc -l)
  {
    echo
    echo "build.sh: the build printed $count warning(s), and TORVIMO_WARNINGS_AS_ERRORS=1"
    echo "makes a warning fail it (the whole output is in $log):"
    printf '%s\n' "$warnings"
  } >&2
  exit 1
fi
