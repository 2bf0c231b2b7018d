#!/usr/bin/env bash
# Builds Torvimo (the program and what it links, not the tests) and starts
# it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh torvimo
exec build/src/Torvimo "$@"
