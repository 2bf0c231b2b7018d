#!/usr/bin/env bash
# Builds Torvimo and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
exec build/src/Torvimo "$@"
