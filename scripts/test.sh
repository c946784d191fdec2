#!/usr/bin/env bash
# Sets everything up, builds, and runs every test. Exits non-zero when any test fails.
# Arguments go to ctest (for example -R window_); with none, the Debian package is also built,
# installed, started and removed (scripts/package-check.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
[ $# -gt 0 ] || bash scripts/package-check.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 "$@"
