#!/usr/bin/env bash
# Stages a portable copy (as run.sh does) and adds it to the current user's application menu;
# the Debian package (scripts/package.sh) is the way to install Tarn for everyone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target tarn
mkdir -p dist/Tarn
install -m 0755 build/tarn dist/Tarn/tarn
program="$(pwd)/dist/Tarn/tarn"
icon_dir="${XDG_DATA_HOME:-$HOME/.local/share}/icons/hicolor/128x128/apps"
apps_dir="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$icon_dir" "$apps_dir"
install -m 0644 share/icons/hicolor/128x128/apps/tarn.png "$icon_dir/tarn.png"
sed -e "s|@PROGRAM@|$program|" -e "s|@ICON@|tarn|" share/tarn.desktop.in > "$apps_dir/tarn.desktop"
echo "Added $apps_dir/tarn.desktop (starts $program)"
