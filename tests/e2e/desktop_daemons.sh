#!/bin/bash
# End to end on a private Xvfb, with the real daemons of the distribution:
#  - XScreenSaver 6: `xscreensaver-command -activate` shows the scene in the daemon's window,
#    `-deactivate` ends it;
#  - mate-screensaver: `--activate` runs Kelvara through a .desktop entry whose Exec= is a
#    module link in XScreenSaver's folder (the only place it runs modules from);
#  - xsecurelock: XSECURELOCK_SAVER shows the scene in the locker's saver window.
# Each time no box of ours appears, and the program is gone within 500 ms of the SIGTERM the
# daemon sends it (the daemon is traced for its kill calls). A daemon that is not installed is
# skipped with a note. Root runs the daemons as nobody (XScreenSaver runs no module as root)
# and may add the module link to /usr/libexec/xscreensaver for mate-screensaver (removed
# again at the end).
# With KELVARA_INSTALLED=1 the installed package is used instead of the build: XScreenSaver's
# line is the one its documentation gives, mate-screensaver takes the installed entry.
# Argument 1: the build directory. Needs Xvfb, xdpyinfo, xwininfo, strace and ImageMagick.
set -u
BUILD=$(cd "${1:?usage: desktop_daemons.sh BUILD_DIR}" && pwd)
BIN=$BUILD/kelvara
LIMIT_MS=500
WORK=$(mktemp -d)
chmod 755 "$WORK"  # the daemons' user reaches the module link in here
INSTALLED=${KELVARA_INSTALLED:-0}
if [ "$INSTALLED" = 1 ]; then
  MODULE=/usr/libexec/xscreensaver/kelvara
  XSS_LINE="kelvara --root"  # found in XScreenSaver's own folder
  XSS_PATTERN="kelvara --root"
  MATE_LINK=$MODULE
  MATE_THEME=screensavers-kelvara
else
  MODULE=$WORK/kelvara  # a name of its own, so that our run is told from any other
  ln -s "$BIN" "$MODULE"
  XSS_LINE="$MODULE --root"
  XSS_PATTERN=$MODULE
  MATE_LINK=/usr/libexec/xscreensaver/kelvara-e2e-$$
  MATE_THEME=screensavers-kelvara-e2e
fi
XVFB_PID=
DAEMON_PID=
SKIPPED=""

cleanup() {
  [ -n "$DAEMON_PID" ] && stop_daemon
  if [ "$INSTALLED" != 1 ]; then  # names of this run's own
    pkill -KILL -f "^$MODULE( |$)" 2>/dev/null
    pkill -KILL -f "^$MATE_LINK( |$)" 2>/dev/null
    rm -f "$MATE_LINK"
  fi
  stop_xvfb
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORK/daemon.log" ] && tail -20 "$WORK/daemon.log" | sed 's/^/  daemon: /' >&2
  exit 1
}

for tool in Xvfb xdpyinfo xwininfo strace convert import; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[ -x "$BIN" ] || fail "no program at $BIN"

. "$(dirname "$0")/lib/machine_lock.sh"
hold_machine_lock
. "$(dirname "$0")/lib/xvfb.sh"
. "$(dirname "$0")/lib/scene.sh"
start_xvfb 800x600

# The daemons' user and home: nobody when we are root, else ourselves.
HOME_DIR=$WORK/home
mkdir -p "$HOME_DIR"
AS_USER=()
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$HOME_DIR"
  AS_USER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
# daemon_env COMMAND...: as the daemons' user, in a session of the test's own.
daemon_env() {
  "${AS_USER[@]}" env -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS -u KELVARA_MESSAGES \
    HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/config" XDG_DATA_HOME="$HOME_DIR/data" \
    NO_AT_BRIDGE=1 "$@"
}

# start_daemon COMMAND...: daemon_env in the background, traced for its kill calls.
start_daemon() {
  strace -f -qq -ttt -e trace=kill,tgkill -e signal=none -o "$WORK/kills.log" \
    "${AS_USER[@]}" env -u XDG_RUNTIME_DIR -u DBUS_SESSION_BUS_ADDRESS -u KELVARA_MESSAGES \
    HOME="$HOME_DIR" XDG_CONFIG_HOME="$HOME_DIR/config" XDG_DATA_HOME="$HOME_DIR/data" \
    NO_AT_BRIDGE=1 "$@" >"$WORK/daemon.log" 2>&1 &
  DAEMON_PID=$!
}

# saver_pid PATTERN: the pid of our program the daemon started (waits up to 30 s).
saver_pid() {
  local pid
  for _ in $(seq 300); do
    pid=$(pgrep -n -f "^$1( |$)")
    [ -n "$pid" ] && { echo "$pid"; return 0; }
    sleep 0.1
  done
  return 1
}

# scene_on_screen NAME PID: screenshots the screen until it shows the scene (at most 40 s).
scene_on_screen() {
  for _ in $(seq 80); do
    [ -e "/proc/$2" ] || fail "$1: the saver ended by itself"
    if import -window root "$WORK/$1.png" 2>/dev/null && shows_scene "$WORK/$1.png" quiet; then
      shows_scene "$WORK/$1.png"
      return 0
    fi
    sleep 0.5
  done
  shows_scene "$WORK/$1.png" || fail "$1: the daemon's window does not show the scene"
}

no_box() {
  local tree
  tree=$(xwininfo -root -tree) || fail "$1: the X server cannot be asked for its windows"
  ! grep -q '"Kelvara"' <<<"$tree" || fail "$1: a box of ours is on the screen"
}

# gone_within_limit NAME PID: waits for PID to end (or be a zombie), then compares that
# moment with the daemon's first SIGTERM to it (or its process group); an end before the
# signal (the daemon destroyed its window first) counts as within.
gone_within_limit() {
  local name=$1 pid=$2 stat end kill_at ms
  for _ in $(seq 2000); do
    stat=""
    read -r stat 2>/dev/null <"/proc/$pid/stat" || break
    [ "${stat##*) }" != "${stat##*) Z}" ] && break  # a zombie has ended
    sleep 0.005
  done
  end=$(date +%s.%N)
  [ -e "/proc/$pid" ] && [ "${stat##*) }" = "${stat##*) Z}" ] && fail "$name: the saver did not end"
  # The daemon may destroy its window (which ends us too) before it sends the signal.
  for _ in $(seq 40); do
    kill_at=$(awk -v pid="$pid" '$0 ~ "kill\\(-?" pid ", SIGTERM" { print $2; exit }' \
      "$WORK/kills.log")
    [ -n "$kill_at" ] && break
    sleep 0.05
  done
  [ -n "$kill_at" ] || fail "$name: the daemon sent the saver no SIGTERM (kills: $(cat "$WORK/kills.log"))"
  ms=$(awk -v a="$kill_at" -v b="$end" 'BEGIN { printf "%d", (b - a) * 1000 }')
  echo "  $name: gone ${ms} ms after the daemon's SIGTERM"
  [ "$ms" -lt "$LIMIT_MS" ] || fail "$name: gone ${ms} ms after the daemon's SIGTERM (limit $LIMIT_MS)"
}

# stop_daemon [WAIT]: ends the traced daemon (the tracer then ends with it); with WAIT, gives
# it that many seconds to end by itself first (a session bus then goes with its session).
stop_daemon() {
  for _ in $(seq $((${1:-0} * 10))); do
    kill -0 "$DAEMON_PID" 2>/dev/null || break
    sleep 0.1
  done
  pkill -TERM -P "$DAEMON_PID" 2>/dev/null
  for _ in $(seq 50); do
    kill -0 "$DAEMON_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$DAEMON_PID" 2>/dev/null
  wait "$DAEMON_PID" 2>/dev/null
  DAEMON_PID=
}

echo "case: XScreenSaver"
if command -v xscreensaver >/dev/null && command -v xscreensaver-command >/dev/null; then
  cat >"$HOME_DIR/.xscreensaver" <<EOF
mode: one
selected: 0
fade: False
unfade: False
lock: False
splash: False
programs: \\
  GL: $XSS_LINE \\n\\
EOF
  chown 65534:65534 "$HOME_DIR/.xscreensaver" 2>/dev/null
  start_daemon xscreensaver -no-splash -verbose
  for _ in $(seq 100); do
    daemon_env xscreensaver-command -version >/dev/null 2>&1 && break
    sleep 0.1
  done
  daemon_env xscreensaver-command -activate >/dev/null || fail "xscreensaver-command -activate"
  pid=$(saver_pid "$XSS_PATTERN") || fail "XScreenSaver did not start Kelvara"
  scene_on_screen xscreensaver "$pid"
  no_box XScreenSaver
  daemon_env xscreensaver-command -deactivate >/dev/null || fail "xscreensaver-command -deactivate"
  gone_within_limit XScreenSaver "$pid"
  no_box XScreenSaver
  stop_daemon
else
  SKIPPED="$SKIPPED xscreensaver"
  echo "  skipped: xscreensaver is not installed"
fi

echo "case: mate-screensaver"
if ! command -v mate-screensaver >/dev/null || ! command -v dbus-run-session >/dev/null; then
  SKIPPED="$SKIPPED mate-screensaver"
  echo "  skipped: mate-screensaver (or dbus-run-session) is not installed"
elif [ "$INSTALLED" != 1 ] && ! ln -s "$BIN" "$MATE_LINK" 2>/dev/null; then
  SKIPPED="$SKIPPED mate-screensaver"
  echo "  skipped: cannot add $MATE_LINK (it takes root)"
else
  if [ "$INSTALLED" != 1 ]; then
    # The entry the install writes, pointed at the test's module link.
    entries=$HOME_DIR/data/applications/screensavers
    mkdir -p "$entries"
    sed -e "s|@KELVARA_MODULE@|$MATE_LINK|g" "$(dirname "$0")/../../install/kelvara.desktop.in" \
      >"$entries/kelvara-e2e.desktop"
    chown -R 65534:65534 "$HOME_DIR/data" 2>/dev/null
  fi
  cat >"$WORK/mate.sh" <<EOF
export GSETTINGS_BACKEND=keyfile
gsettings set org.mate.screensaver mode single
gsettings set org.mate.screensaver themes "['$MATE_THEME']"
gsettings set org.mate.screensaver lock-enabled false
gsettings set org.mate.screensaver idle-activation-enabled false
mate-screensaver --no-daemon --debug &
for _ in \$(seq 100); do
  mate-screensaver-command --query >/dev/null 2>&1 && break
  sleep 0.1
done
mate-screensaver-command --activate
echo activated
# Ended from the test through this file: the command must come over the session's bus.
while [ ! -e "$WORK/mate.stop" ]; do sleep 0.05; done
mate-screensaver-command --deactivate
sleep 1
kill %1
wait
EOF
  chmod 755 "$WORK/mate.sh"
  start_daemon dbus-run-session -- bash "$WORK/mate.sh"
  pid=$(saver_pid "$MATE_LINK") || fail "mate-screensaver did not start Kelvara"
  grep -q "Setting command for job: '$MATE_LINK --root'" "$WORK/daemon.log" ||
    fail "mate-screensaver did not take the entry's command"
  scene_on_screen mate-screensaver "$pid"
  no_box mate-screensaver
  touch "$WORK/mate.stop"
  gone_within_limit mate-screensaver "$pid"
  no_box mate-screensaver
  stop_daemon 10
  [ "$INSTALLED" = 1 ] || rm -f "$MATE_LINK"
fi

echo "case: xsecurelock"
if command -v xsecurelock >/dev/null; then
  start_daemon env XSECURELOCK_SAVER="$MODULE" XSECURELOCK_NO_COMPOSITE=1 xsecurelock
  pid=$(saver_pid "$MODULE") || fail "xsecurelock did not start Kelvara"
  tr '\0' '\n' <"/proc/$pid/environ" | grep -q '^XSCREENSAVER_WINDOW=' ||
    fail "xsecurelock gave no XSCREENSAVER_WINDOW"
  scene_on_screen xsecurelock "$pid"
  no_box xsecurelock
  locker=$(pgrep -n -x xsecurelock)
  [ -n "$locker" ] || fail "no xsecurelock process"
  kill -TERM "$locker"
  gone_within_limit xsecurelock "$pid"
  no_box xsecurelock
  stop_daemon
else
  SKIPPED="$SKIPPED xsecurelock"
  echo "  skipped: xsecurelock is not installed"
fi

[ -z "$SKIPPED" ] || echo "skipped:$SKIPPED"
echo "PASS"
