#!/usr/bin/env bash
# Makes the menu icon at the sizes desktops ask the hicolor theme for, from share/tarn.png (128 px).
# Run after changing share/tarn.png and commit the results; the package installs them as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
for size in 16 22 24 32 48 64 128; do
  dir="share/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$dir"
  /usr/bin/convert share/tarn.png -filter Lanczos -resize "${size}x${size}" -depth 8 -strip "PNG32:$dir/tarn.png"
done
