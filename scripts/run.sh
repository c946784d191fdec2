#!/usr/bin/env bash
# Sets everything up, stages the program into dist/Tarn/ (its program folder) and starts it there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target tarn
mkdir -p dist/Tarn
install -m 0755 build/tarn dist/Tarn/tarn
exec dist/Tarn/tarn "$@"
