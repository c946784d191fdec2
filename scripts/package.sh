#!/usr/bin/env bash
# Builds the Debian package into dist/ (tarn_<version>_<arch>.deb) from a release build of its own in
# build-package/, with Debian's hardening flags, then lets lintian look at it. Install it with
#   apt-get install ./dist/tarn_*.deb     (or dpkg -i when its dependencies are there)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
if [ ! -f build-package/build.ninja ]; then
  eval "$(dpkg-buildflags --export=sh)"
  export CXXFLAGS="$CXXFLAGS $CPPFLAGS"
  cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARN_TESTS=OFF -DTARN_BENCH=OFF >/dev/null
fi
cmake --build build-package
rm -f build-package/tarn_*.deb dist/tarn_*.deb
(cd build-package && cpack -G DEB >/dev/null)
mkdir -p dist
cp build-package/tarn_*.deb dist/
deb=$(ls dist/tarn_*.deb)
# A package uploaded to no bug tracker closes no bugs; anything else lintian calls an error fails the build.
lintian --fail-on error --suppress-tags initial-upload-closes-no-bugs "$deb"
echo "$deb"
