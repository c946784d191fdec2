#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test Tarn. Quick when all are present.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libqt6dbus6
      libgtest-dev libbenchmark-dev fonts-noto-cjk xvfb xauth imagemagick xdotool libxcb1-dev
      dbus-daemon python3-dbusmock python3-gi fd-find rsync
      fuse3 libfuse3-dev dosfstools fusefat exfat-fuse exfatprogs
      clang-format lintian desktop-file-utils appstream udisks2 qt6-l10n-tools qt6-tools-dev
      qt6-translations-l10n libavformat-dev libavcodec-dev libswresample-dev libavutil-dev ffmpeg)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
