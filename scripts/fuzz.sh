#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz, one per file reader) with clang and
# libFuzzer in ./build-asan and runs each for a while, seeded with real files
# of the kind each reader opens (the readers' test fixtures, the shipped
# libraries, and files written by the program under tests/fuzz/seeds). The
# libraries carry libFuzzer's coverage counters in that build, so the final
# "cov:" figure counts edges inside the readers. A crash stops that target and leaves its input as
# build-asan/fuzz/<target>/crash-*: make it a fixture of that reader's tests.
#   scripts/fuzz.sh              every target, 60 s each
#   scripts/fuzz.sh 600 listfile one target, 600 s
#   TORVIMO_FUZZ_JOBS=6 scripts/fuzz.sh 600   every target, six at a time
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
TORVIMO_WITH_CLANG=1 scripts/deps.sh
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIMO_SANITIZE=ON \
  "${launcher[@]}" >/dev/null

# Seeds of each target: files of the kind its reader opens.
declare -A seeds=(
  [abwfile]="resources/*/*.abw resources/*/*WaveformList.txt tests/waveforms/fixtures/*.abw"
  [calfile]="tests/calibration/fixtures/*.cal"
  [distortionlimits]="resources/*_Distortion_Limits.ini resources/*/*_Distortion_Limits.ini"
  [docxtemplate]="tests/platform/fixtures/*.docx resources/Reports/*.docx"
  [grouptestfile]="tests/compliance/firmware/fixtures/*.160 tests/compliance/firmware/fixtures/*.704 resources/MS704_Durations.ini"
  [harmonicfiles]="tests/measurement/fixtures/*.hlm tests/measurement/fixtures/*.hmd"
  [hfcalfactors]="tests/fuzz/seeds/hfcalfactors/*"
  [iectestfile]="tests/fuzz/seeds/iectestfile/*"
  [inifile]="resources/*.ini tests/compliance/tables/fixtures/*/*/*.ini"
  [listfile]="tests/transients/fixtures/*.TRL"
  [macrofile]=""
  [measdata]="tests/fuzz/seeds/measdata/*"
  [modulationfile]="tests/transients/fixtures/*.mod"
  [recordfile]="tests/transients/fixtures/*.tls tests/transients/fixtures/*.TRL"
  [sequencefile]="tests/transients/fixtures/*.seq"
  [setupfile]="tests/mainwindow/fixtures/*.stp"
  [stringtable]="resources/strings.txt"
  [switchingfiles]="resources/ABD010018_TransTable*.ini"
  [tablefiles]="tests/compliance/tables/fixtures/*/*/*.ini"
  [transientprogram]="tests/transients/fixtures/*.tls"
  [userlibraries]="tests/fuzz/seeds/userlibraries/*"
  [waveeditorfiles]="tests/waveforms/fixtures/*"
  [waveformfile]="tests/measurement/fixtures/*.wfd"
  [xmltree]="tests/platform/fixtures/*.docx"
)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=($(printf '%s\n' "${!seeds[@]}" | sort))
cmake --build build-asan -j"${TORVIMO_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp"
export QT_QPA_PLATFORM=offscreen
# Runs one target in build-asan/fuzz/<target>; its output goes to run.log there.
run_target() {
  local t="$1" work="build-asan/fuzz/$1"
  mkdir -p "$work/corpus"
  for f in ${seeds[$t]}; do
    [ -f "$f" ] || continue
    if [ "$t" = xmltree ]; then
      unzip -p "$f" word/document.xml > "$work/corpus/$(basename "$f").xml" 2>/dev/null || true
    else
      cp "$f" "$work/corpus/"
    fi
  done
  [ "$t" = macrofile ] &&
    printf "' set up\r\nvolt 120\r\n#READ(volt?)\r\n#WRITE(volt )\r\n#DELAY 2\r\n#SAVE(r.txt,volt?)\r\n#HALT\r\n" \
      > "$work/corpus/every_directive.txt"
  (cd "$work" && ../../tests/fuzz_"$t" -max_total_time="$seconds" -print_final_stats=1 corpus \
     > run.log 2>&1)
}

# TORVIMO_FUZZ_JOBS targets run side by side (default one at a time).
jobs="${TORVIMO_FUZZ_JOBS:-1}"
declare -A pids=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "== fuzz_$t for ${seconds} s"
  run_target "$t" &
  pids[$t]=$!
done

# One line per target: the final coverage and the number of runs.
status=0
for t in "${targets[@]}"; do
  work="build-asan/fuzz/$t"
  if ! wait "${pids[$t]}"; then
    echo "fuzz_$t found a fault: see $work/run.log and $work/crash-*"
    status=1
  fi
  cov=$(grep -oE "cov: [0-9]+" "$work/run.log" | tail -n 1 | cut -d' ' -f2)
  runs=$(grep -oE "stat::number_of_executed_units: [0-9]+" "$work/run.log" | tail -n 1 | cut -d' ' -f2)
  printf '%-18s cov %6s  runs %10s\n' "$t" "${cov:-?}" "${runs:-?}"
done
exit $status
