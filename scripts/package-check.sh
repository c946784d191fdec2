#!/usr/bin/env bash
# Builds the Debian package, installs it with dpkg -i, starts /usr/bin/tarn as root on a virtual
# display with a fresh HOME, checks that it made ~/.local/share/Tarn/Tarn.ini with the default
# list, and removes the package again with apt-get remove. Leaves the machine as it found it:
# where a tarn package is installed already, before the build or by the time it ends, it says so
# and checks nothing; it removes only the package it installed itself, as it installed it.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" != 0 ]; then
  echo "package check: skipped (installing a package needs root)" >&2
  exit 0
fi
# Any state but "not installed" (or "config-files" left by an earlier removal) is someone's tarn.
tarn_present() {
  case "$(dpkg-query -W -f='${db:Status-Status}' tarn 2>/dev/null || true)" in
    "" | not-installed | config-files) return 1 ;;
    *) return 0 ;;
  esac
}
skip_installed() {
  echo "package check: skipped (a tarn package is installed on this machine; remove it to check)" >&2
  exit 0
}
tarn_present && skip_installed

deb=$(bash scripts/package.sh | tail -n 1)
# The MP3 conversion needs FFmpeg's libraries; shlibdeps names them from the program's links.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libavformat libavcodec libswresample libavutil; do
  grep -q "$lib[0-9]" <<<"$depends" || { echo "package check: FAILED: Depends lacks $lib: $depends" >&2; exit 1; }
done
home=$(mktemp -d)
xvfb_pid=""
tarn_pid=""
installed=""
# What the check's own install left: the version it installed and the program's bytes. A tarn
# installed over it meanwhile is someone else's and stays.
installed_as() {
  printf '%s %s\n' "$(dpkg-query -W -f='${Version}' tarn 2>/dev/null || true)" \
    "$(sha256sum /usr/bin/tarn 2>/dev/null | cut -d' ' -f1)"
}
remove_own() {
  if [ "$(installed_as)" != "$installed" ]; then
    echo "package check: tarn was installed again meanwhile; it stays" >&2
    installed=""
    return 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tarn >/dev/null
  installed=""
}
cleanup() {
  [ -n "$tarn_pid" ] && kill "$tarn_pid" 2>/dev/null && wait "$tarn_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "$installed" ] && remove_own
  rm -rf "$home"
}
trap cleanup EXIT
fail() {
  echo "package check: FAILED: $*" >&2
  exit 1
}

# The build takes minutes: the user may have installed tarn meanwhile.
tarn_present && skip_installed
dpkg -i "$deb" >/dev/null
installed=$(installed_as)
for file in /usr/bin/tarn /usr/share/applications/org.example.tarn.desktop \
  /usr/share/metainfo/org.example.tarn.metainfo.xml /usr/share/icons/hicolor/48x48/apps/tarn.png \
  /usr/share/man/man1/tarn.1.gz /usr/share/doc/tarn/copyright; do
  [ -e "$file" ] || fail "$file was not installed"
done
desktop-file-validate /usr/share/applications/org.example.tarn.desktop || fail "the desktop entry is not valid"
appstreamcli validate --no-net /usr/share/metainfo/org.example.tarn.metainfo.xml >/dev/null ||
  fail "the AppStream metainfo is not valid"

# A display of its own: Xvfb writes the number it found free once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$home.display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 300); do
  [ -s "$home.display" ] && break
  sleep 0.1
done
display=$(cat "$home.display")
rm -f "$home.display"
[ -n "$display" ] || fail "Xvfb did not start"
env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY=":$display" \
  DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/tarn-package-check /usr/bin/tarn >"$home.log" 2>&1 &
tarn_pid=$!

ini="$home/.local/share/Tarn/Tarn.ini"
for _ in $(seq 300); do
  [ -s "$ini" ] && break
  kill -0 "$tarn_pid" 2>/dev/null || { cat "$home.log" >&2; fail "/usr/bin/tarn stopped"; }
  sleep 0.1
done
[ -s "$ini" ] || fail "$ini was not made"
grep -qx '\[config\]' "$ini" || fail "$ini has no [config] section"
grep -qx '扩展名=.mp4.3gp.avi.wma.wmv.wav.mid.ra.rm.ram.rmvb.mgp.mpeg.mpe.mov' "$ini" ||
  fail "$ini does not hold the default list"
[ ! -e /usr/bin/Tarn.ini ] || fail "the installed program wrote beside /usr/bin"
DISPLAY=":$display" timeout 30 xdotool search --sync --onlyvisible --name '^Tarn$' >/dev/null ||
  fail "the window did not show"
rm -f "$home.log"

kill "$tarn_pid" && wait "$tarn_pid" 2>/dev/null || true
tarn_pid=""
remove_own || fail "tarn was installed again while it was being checked; it was left installed"
[ ! -e /usr/bin/tarn ] || fail "/usr/bin/tarn is still there after apt-get remove"
case "$(dpkg-query -W -f='${db:Status-Status}' tarn 2>/dev/null || true)" in
  "" | not-installed) ;;
  *) fail "dpkg still lists tarn" ;;
esac
echo "package check: $deb installs, starts with its folder in ~/.local/share/Tarn, and removes cleanly"
