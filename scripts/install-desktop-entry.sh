#!/usr/bin/env bash
# Stages the program (as run.sh does) and adds Tarn to the current user's application menu.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target tarn
mkdir -p dist/Tarn
install -m 0755 build/tarn dist/Tarn/tarn
program="$(pwd)/dist/Tarn/tarn"
icon_dir="${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/128x128/apps"
apps_dir="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$icon_dir" "$apps_dir"
install -m 0644 share/tarn.png "$icon_dir/tarn.png"
sed -e "s|@PROGRAM@|$program|" -e "s|@ICON@|tarn|" share/tarn.desktop.in > "$apps_dir/tarn.desktop"
echo "Added $apps_dir/tarn.desktop (starts $program)"
