#!/bin/bash
# End to end: `cmake --install` into a temporary prefix, then the installed program run from
# another folder shows the scene, once as the stand-alone saver and once through XScreenSaver's
# module link in a daemon's window; the registry defaults point into the prefix (none in bin/),
# the .desktop entry runs the module link; kelvara.xml, the .desktop entry and the manual pages
# are valid; the uninstall target removes every file again.
# Argument 1: the build directory (fully built). Needs cmake, Xvfb, xdpyinfo, xmllint,
# desktop-file-validate, groff and ImageMagick.
set -u
BUILD=$(cd "${1:?usage: desktop_install.sh BUILD_DIR}" && pwd)
HOST=$BUILD/tools/host_window/kelvara-host-window
export KELVARA_MESSAGES=stderr
WORK=$(mktemp -d)
PREFIX=$WORK/prefix
export XDG_CONFIG_HOME=$WORK/config  # no user registry
XVFB_PID=
HOST_PID=

cleanup() {
  exec 4>&- 2>/dev/null
  [ -n "$HOST_PID" ] && kill "$HOST_PID" 2>/dev/null
  stop_xvfb
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in cmake Xvfb xdpyinfo xmllint desktop-file-validate groff convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
  { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }

for f in bin/kelvara bin/kelvara-config bin/kelvara-assets share/kelvara/registry \
  share/kelvara/lights1.txt share/xscreensaver/config/kelvara.xml \
  share/applications/screensavers/kelvara.desktop share/man/man6/kelvara.6.gz \
  share/man/man1/kelvara-config.1.gz share/man/man1/kelvara-assets.1.gz \
  share/doc/kelvara/copyright share/doc/kelvara/README.xscreensaver libexec/xscreensaver/kelvara; do
  [ -e "$PREFIX/$f" ] || fail "the install has no $f"
done
[ "$(readlink -f "$PREFIX/libexec/xscreensaver/kelvara")" = "$(readlink -f "$PREFIX/bin/kelvara")" ] ||
  fail "XScreenSaver's module is not the installed program"
[ -z "$(find "$PREFIX/bin" -type f ! -perm -u+x)" ] || fail "data files in bin/: $(ls "$PREFIX/bin")"
grep -qx "init_in=$PREFIX/share/kelvara" "$PREFIX/share/kelvara/registry" ||
  fail "the registry defaults do not point at the installed pack: $(cat "$PREFIX/share/kelvara/registry")"
# mate-screensaver and xfce4-screensaver run an absolute Exec= only from their module folders,
# XScreenSaver's among them: the entry runs the module link there.
grep -qx "Exec=$PREFIX/libexec/xscreensaver/kelvara --root" \
  "$PREFIX/share/applications/screensavers/kelvara.desktop" ||
  fail "the .desktop entry does not run the module link"

xmllint --noout "$PREFIX/share/xscreensaver/config/kelvara.xml" || fail "kelvara.xml is not valid XML"
desktop-file-validate "$PREFIX/share/applications/screensavers/kelvara.desktop" ||
  fail "the .desktop entry does not validate"
for page in man6/kelvara.6 man1/kelvara-config.1 man1/kelvara-assets.1; do
  warnings=$(zcat "$PREFIX/share/man/$page.gz" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "the manual page $page has warnings: $warnings"
done
echo "installed files valid"

. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/scene.sh"
start_xvfb 1024x768

mkdir -p "$WORK/elsewhere"
cd "$WORK/elsewhere" || fail "no folder"
"$PREFIX/bin/kelvara" --frames 40 --fixed-step 0.05 --screenshot "$WORK/standalone.png" /s \
  >"$WORK/run.log" 2>&1 || { cat "$WORK/run.log" >&2; fail "the installed program failed"; }
shows_scene "$WORK/standalone.png" || fail "the installed program does not show the scene"

if [ -x "$HOST" ]; then
  mkfifo "$WORK/host.in"
  "$HOST" 480 360 <"$WORK/host.in" >"$WORK/host.out" &
  HOST_PID=$!
  exec 4>"$WORK/host.in"
  for _ in $(seq 50); do
    WID=$(head -1 "$WORK/host.out" 2>/dev/null)
    [ -n "$WID" ] && break
    sleep 0.1
  done
  [ -n "$WID" ] || fail "the host window did not appear"
  XSCREENSAVER_WINDOW=$WID "$PREFIX/libexec/xscreensaver/kelvara" --frames 40 --fixed-step 0.05 \
    --screenshot "$WORK/module.png" >"$WORK/module.log" 2>&1 ||
    { cat "$WORK/module.log" >&2; fail "XScreenSaver's module link failed"; }
  shows_scene "$WORK/module.png" || fail "the module link does not show the scene"
  [ "$(identify -format "%wx%h" "$WORK/module.png")" = "480x360" ] ||
    fail "the module did not draw at the window's size"
fi

# The uninstall target takes away every file the install wrote.
cmake --build "$BUILD" --target uninstall >"$WORK/uninstall.log" 2>&1 ||
  { cat "$WORK/uninstall.log" >&2; fail "the uninstall target failed"; }
left=$(find "$PREFIX" ! -type d)
[ -z "$left" ] || fail "uninstall left files behind: $left"
echo "uninstall removed every file"
echo "PASS"
