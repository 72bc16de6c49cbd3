#!/bin/bash
# End to end: the Debian packages. `cpack -G DEB` makes kelvara (this architecture) and
# kelvara-data (all), lintian finds no error or warning in them, `apt-get install` of both puts
# Kelvara where the daemons find it and it runs from XScreenSaver, mate-screensaver and
# xsecurelock (desktop_daemons.sh on the installed files) and for another user; removing them
# leaves nothing behind, settings written for everyone included.
# This installs into this machine's /usr: it runs only as root, only when no kelvara package is
# installed already, and removes what it installed whatever happens.
# Argument 1: the build directory (fully built). Needs cpack, dpkg-dev, apt-get; lintian if
# present.
set -u
BUILD=$(cd "${1:?usage: desktop_package.sh BUILD_DIR}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
chmod 755 "$WORK"
INSTALLED_BY_US=0

cleanup() {
  if [ "$INSTALLED_BY_US" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q kelvara kelvara-data >/dev/null 2>&1 ||
      dpkg --purge kelvara kelvara-data >/dev/null 2>&1
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
skip() {
  echo "skipped: $*"
  echo "PASS"
  exit 0
}

[ "$(id -u)" -eq 0 ] || skip "installing packages takes root"
. "$HERE/lib/machine_lock.sh"
hold_machine_lock
for tool in cpack apt-get dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
for p in kelvara kelvara-data; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "installed"; then
    skip "a $p package is installed already; this test will not replace it"
  fi
done

echo "case: build the packages"
(cd "$BUILD" && cpack -G DEB -B "$WORK/packages") >"$WORK/cpack.log" 2>&1 ||
  { cat "$WORK/cpack.log" >&2; fail "cpack -G DEB failed"; }
arch=$(dpkg --print-architecture)
DEB=$WORK/packages/kelvara_1.0.0_$arch.deb
DATA=$WORK/packages/kelvara-data_1.0.0_all.deb
[ -f "$DEB" ] && [ -f "$DATA" ] || fail "cpack made $(ls "$WORK/packages")"
[ "$(dpkg-deb -f "$DEB" Architecture)" = "$arch" ] || fail "kelvara is not for $arch"
[ "$(dpkg-deb -f "$DATA" Architecture)" = all ] || fail "kelvara-data is not for all architectures"
echo "  $(basename "$DEB"), $(basename "$DATA")"
dpkg-deb -c "$DEB" | grep -q " ./usr/bin/kelvara.registry" && fail "data in /usr/bin"
if command -v lintian >/dev/null; then
  findings=$(lintian --tag-display-limit 0 "$DEB" "$DATA" 2>&1 | grep -E "^[EW]: ")
  [ -z "$findings" ] || fail "lintian: $findings"
  echo "  lintian: no errors, no warnings"
fi
# Every file the packages hold, to look for after the removal.
{ dpkg-deb -c "$DEB"; dpkg-deb -c "$DATA"; } | awk '{ print $6 }' | sed 's|^\.||' |
  grep -v '/$' >"$WORK/files"

echo "case: install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$DATA" "$DEB" \
  >"$WORK/apt.log" 2>&1 || { cat "$WORK/apt.log" >&2; fail "apt-get install failed"; }
INSTALLED_BY_US=1
for f in /usr/bin/kelvara /usr/libexec/xscreensaver/kelvara /usr/share/kelvara/registry \
  /usr/share/xscreensaver/config/kelvara.xml /usr/share/applications/screensavers/kelvara.desktop \
  /usr/share/man/man6/kelvara.6.gz /usr/share/man/man1/kelvara-config.1.gz; do
  [ -e "$f" ] || fail "the packages installed no $f"
done
grep -qx "init_in=/usr/share/kelvara" /usr/share/kelvara/registry || fail "registry: $(cat /usr/share/kelvara/registry)"
grep -qx "Exec=/usr/libexec/xscreensaver/kelvara --root" \
  /usr/share/applications/screensavers/kelvara.desktop || fail "the entry's Exec="
# Another user, from their home, with no settings of their own: the installed pack.
mkdir -p "$WORK/nobody" && chown 65534:65534 "$WORK/nobody"
(cd "$WORK/nobody" && setpriv --reuid=65534 --regid=65534 --clear-groups env -u DISPLAY \
  HOME="$WORK/nobody" KELVARA_MESSAGES=stderr /usr/bin/kelvara --device ref --frames 3 /s) \
  >"$WORK/run.log" 2>&1 || { cat "$WORK/run.log" >&2; fail "the installed program failed"; }
echo "  the installed program runs for another user"

echo "case: the daemons run the installed module"
KELVARA_INSTALLED=1 bash "$HERE/desktop_daemons.sh" "$BUILD" || fail "the daemons with the package"

echo "case: remove"
# Settings written for everyone lie beside the pack; the removal takes them too.
kelvara-config set brightness=200 >/dev/null || fail "kelvara-config set as root"
[ -f /usr/share/kelvara/options.dat ] || fail "root's set did not write the installed settings"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q kelvara kelvara-data >"$WORK/apt.log" 2>&1 ||
  { cat "$WORK/apt.log" >&2; fail "apt-get purge failed"; }
INSTALLED_BY_US=0
left=""
while read -r f; do
  [ -e "$f" ] || [ -L "$f" ] && left="$left $f"
done <"$WORK/files"
for d in /usr/share/kelvara /usr/share/doc/kelvara /usr/share/doc/kelvara-data /etc/kelvara; do
  [ -e "$d" ] && left="$left $d"
done
[ -z "$left" ] || fail "the removal left:$left"
echo "  nothing left behind"
echo "PASS"
