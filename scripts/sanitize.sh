#!/usr/bin/env bash
# Builds Torvimo and every test with clang under AddressSanitizer (leaks
# included) and UndefinedBehaviorSanitizer into ./build-asan, and runs every
# test there; the first report fails its test. Arguments go to ctest, for
# example `scripts/sanitize.sh -R recordfile`. ./test.sh (g++) is unchanged.
# Leak reports from inside Qt and the system libraries are suppressed by
# tests/sanitizer/lsan.supp (one commented entry each); nothing of ours is.
set -euo pipefail
cd "$(dirname "$0")/.."
TORVIMO_WITH_CLANG=1 scripts/deps.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIMO_SANITIZE=ON \
  "${launcher[@]}" >/dev/null
cmake --build build-asan -j"${TORVIMO_JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build-asan
ctest --output-on-failure -j"${TORVIMO_JOBS:-$(nproc)}" "$@"
