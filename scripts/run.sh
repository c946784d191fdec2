#!/usr/bin/env bash
# Sets everything up, stages the program into dist/Tarn/ (its program folder) and starts it there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target tarn
mkdir -p dist/Tarn
install -m 0755 build/tarn dist/Tarn/tarn
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No desktop session: starting Tarn on a virtual display (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1024x768x24" dist/Tarn/tarn "$@"
fi
exec dist/Tarn/tarn "$@"
