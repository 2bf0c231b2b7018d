#!/usr/bin/env bash
# Writes tests/durations.cmake anew from the seconds each entry took in the
# last whole run of the suite in ./build (ctest keeps them in
# build/Testing/Temporary/CTestCostData.txt): every entry, longest first,
# so that a fresh build folder, as CI's, starts the longest entries first.
# Run it after a whole `./test.sh` on a machine of the kind CI uses, and
# commit the file with the tests that changed.
set -euo pipefail
cd "$(dirname "$0")/.."
data=build/Testing/Temporary/CTestCostData.txt
[ -f "$data" ] || { echo "No $data: run ./test.sh first." >&2; exit 1; }
out=tests/durations.cmake
{
  cat <<'HEAD'
# Seconds each entry took in a whole run of the suite, rounded up, written
# by scripts/entry-costs.sh: ctest starts the costliest entries first when
# it knows their cost, and a fresh build folder (CI's) knows none but these.
# An entry not named here (a new one) counts as short until the file is
# written again.
HEAD
  awk '$0 == "---" { exit } NF >= 3 { s = int($3 + 0.999); if (s < 1) s = 1; print s, $1 }' "$data" |
    sort -k1,1nr -k2,2 |
    awk '{ printf "torvimo_entry_cost(%s %d)\n", $2, $1 }'
} > "$out.new"
mv "$out.new" "$out"
echo "$(grep -c torvimo_entry_cost "$out") entries in $out"
