#!/bin/bash
# End to end on a private Xvfb: how Kelvara behaves as a desktop program.
#  - settings: `kelvara-config set` without a FILE reaches the frames of a saver started from
#    another folder (size and brightness; the default brightness is checked against an explicit
#    255), and a user who may not write the pack gets a file of their own, read over it;
#  - end signals: SIGTERM, SIGINT and SIGHUP end the saver, the information box and a run
#    waiting on a FIFO in the pack within 500 ms, killed by the signal, leaving no box behind;
#  - in a daemon's window nothing is asked in a box: a missing lights file ends the run with
#    status 1 and its message on standard error, and on a display without OpenGL the fallback
#    to the software device is a warning there and the run goes on;
#  - small things: -h, a missing asset folder, no display at all, no bus autolaunched.
# Argument 1: the build directory. Needs Xvfb, xdpyinfo, xwininfo, ImageMagick; strace if present.
set -u
. "$(dirname "$0")/lib/clock.sh"
BUILD=$(cd "${1:?usage: desktop_runtime.sh BUILD_DIR}" && pwd)
BIN=$BUILD/kelvara
CONFIG=$BUILD/tools/config/kelvara-config
LIMIT_MS=500
WORK=$(mktemp -d)
chmod 755 "$WORK"  # another user reads the pack below
export XDG_CONFIG_HOME=$WORK/config
XVFB_PID=
SAVER_PID=

cleanup() {
  [ -n "$SAVER_PID" ] && kill -KILL "$SAVER_PID" 2>/dev/null
  stop_xvfb
  chmod -R u+w "$WORK" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORK/run.log" ] && sed 's/^/  saver: /' "$WORK/run.log" >&2
  exit 1
}

for tool in Xvfb xdpyinfo xwininfo convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[ -x "$BIN" ] && [ -x "$CONFIG" ] || fail "build first: no $BIN or $CONFIG"

. "$(dirname "$0")/lib/xvfb.sh"
start_xvfb 1024x768

# A pack of links to the build's assets, with no settings file, named by the user registry.
PACK=$WORK/pack
make_pack() {
  rm -rf "$PACK"
  mkdir -p "$PACK"
  local f
  for f in "$BUILD"/assets/*; do
    [ "$(basename "$f")" = options.dat ] || cp -rs "$f" "$PACK/"
  done
}
make_pack
mkdir -p "$XDG_CONFIG_HOME/kelvara" "$WORK/elsewhere"
echo "init_in=$PACK" >"$XDG_CONFIG_HOME/kelvara/registry"
cd "$WORK/elsewhere" || fail "no folder"

# frame NAME: one fixed run on the software device from this folder, headless (where every
# common size is a mode); sets SIZE (the back buffer's, from the timing line) and MEAN (of the
# frame).
frame() {
  env -u DISPLAY KELVARA_MESSAGES=stderr "$BIN" --device ref --seed 5 --fixed-step 0.05 --frames 12 \
    --screenshot "$WORK/$1.png" /s >"$WORK/run.log" 2>&1 || fail "$1: the run failed"
  SIZE=$(sed -n 's/^timing: [0-9]* frames at \([0-9]*x[0-9]*\) .*/\1/p' "$WORK/run.log")
  MEAN=$(convert "$WORK/$1.png" -format "%[fx:mean]" info:)
  echo "  $1: ${SIZE}, mean $MEAN"
}
# ratio A B LOW HIGH: LOW <= A / B <= HIGH.
ratio() { awk -v a="$1" -v b="$2" -v lo="$3" -v hi="$4" 'BEGIN { r = a / b; exit !(r >= lo && r <= hi) }'; }

echo "case: settings from kelvara-config to the frame"
frame default
[ "$SIZE" = 800x600 ] || fail "no settings file: the frame is $SIZE, not 800x600"
DEFAULT_MEAN=$MEAN
"$CONFIG" set brightness=255 >/dev/null || fail "set brightness=255"
[ -f "$PACK/options.dat" ] || fail "set without FILE did not write the pack's options.dat"
frame full
ratio "$MEAN" "$DEFAULT_MEAN" 0.999 1.001 || fail "the default brightness is not 255 ($DEFAULT_MEAN vs $MEAN)"
"$CONFIG" set brightness=128 screenWidth=1024 screenHeight=768 >/dev/null || fail "set"
frame half
[ "$SIZE" = 1024x768 ] || fail "screenWidth/screenHeight set: the frame is $SIZE, not 1024x768"
ratio "$MEAN" "$DEFAULT_MEAN" 0.42 0.58 || fail "brightness 128 did not halve the frame ($MEAN vs $DEFAULT_MEAN)"

echo "case: a settings file of the user's own"
# Another user, who may not write the build's pack (named by the registry defaults beside the
# program) and has no configuration folder yet. Only root can become another user.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  USER_HOME=$WORK/nobody
  mkdir -p "$USER_HOME" && chown 65534:65534 "$USER_HOME"
  as_user() {
    setpriv --reuid=65534 --regid=65534 --clear-groups \
      env HOME="$USER_HOME" XDG_CONFIG_HOME="$USER_HOME/config" "$@"
  }
  USER_FILE=$USER_HOME/config/kelvara/options.dat
  out=$(cd "$USER_HOME" && as_user "$CONFIG" set brightness=64 2>&1)
  echo "  $out"
  echo "$out" | grep -qx "kelvara-config: wrote $USER_FILE" ||
    fail "set on a pack the user may not write did not write $USER_FILE: $out"
  [ ! -e "$BUILD/assets/options.dat" ] || fail "set wrote into the build's pack"
  shown=$(cd "$USER_HOME" && as_user "$CONFIG" show)
  echo "$shown" | grep -qx "# file: $USER_FILE" || fail "show does not name the user's file: $shown"
  echo "$shown" | grep -qx "brightness=64" || fail "show: $shown"
  (cd "$USER_HOME" && as_user env -u DISPLAY KELVARA_MESSAGES=stderr "$BIN" --device ref --seed 5 \
    --fixed-step 0.05 --frames 12 --screenshot "$USER_HOME/user.png" /s) >"$WORK/run.log" 2>&1 ||
    fail "the other user's run failed"
  MEAN=$(convert "$USER_HOME/user.png" -format "%[fx:mean]" info:)
  echo "  the other user's frame: mean $MEAN"
  ratio "$MEAN" "$DEFAULT_MEAN" 0.18 0.32 || fail "the user's brightness 64 was not applied ($MEAN)"
else
  echo "  skipped: only root can run this as another user"
fi

# ended_by SIGNAL START_NS: the saver has ended, killed by SIGNAL, soon enough, and left no
# box and no box process behind.
ended_by() {
  local want status end ms saver=$SAVER_PID
  want=$((128 + $(kill -l "$1")))
  wait "$SAVER_PID"
  status=$?
  end=$(now_ns)
  SAVER_PID=
  ms=$(((end - $2) / 1000000))
  echo "  ended ${ms} ms after $1, status $status"
  [ "$status" -eq "$want" ] || fail "status $status after $1, not $want"
  [ "$ms" -lt "$LIMIT_MS" ] || fail "ended ${ms} ms after $1 (limit $LIMIT_MS)"
  sleep 0.2
  # A box child names the pid of the program that asked for it.
  ! pgrep -f -- "--message-box-child $saver " >/dev/null || fail "a box process was left behind"
  ! xwininfo -root -tree | grep -q '"Kelvara"' || fail "a Kelvara window was left behind"
}

# start_saver ARG...: in the background, from this folder; its output in run.log.
start_saver() {
  "$BIN" "$@" >"$WORK/run.log" 2>&1 &
  SAVER_PID=$!
}

# wait_for_window: until a window titled Kelvara is on the display (at most 15 s).
wait_for_window() {
  for _ in $(seq 150); do
    xwininfo -root -tree | grep -q '"Kelvara"' && return 0
    kill -0 "$SAVER_PID" 2>/dev/null || fail "the program ended before its window appeared"
    sleep 0.1
  done
  fail "no Kelvara window appeared"
}

signal_now() {
  START=$(now_ns)
  kill -"$1" "$SAVER_PID"
}

echo "case: end signals"
export KELVARA_MESSAGES=stderr
for sig in TERM INT HUP; do
  start_saver /s
  wait_for_window
  sleep 1
  signal_now "$sig"
  ended_by "SIG$sig" "$START"
done
# The information box is a real box here.
for sig in TERM INT; do
  KELVARA_MESSAGES= start_saver
  wait_for_window
  signal_now "$sig"
  ended_by "SIG$sig" "$START"
done
# A FIFO in place of a texture: the run may not wait on it for good.
mkfifo "$WORK/fifo"
rm "$PACK/textures/clouds.tga" && ln -s "$WORK/fifo" "$PACK/textures/clouds.tga"
start_saver /s
sleep 2
if kill -0 "$SAVER_PID" 2>/dev/null; then
  signal_now TERM
  ended_by SIGTERM "$START"
else
  wait "$SAVER_PID"
  echo "  ended by itself with status $?"
  SAVER_PID=
  grep -q "clouds.tga" "$WORK/run.log" || fail "a FIFO texture ended the run without naming it"
fi
make_pack

echo "case: reports in a daemon's window"
mv "$PACK/lights1.txt" "$PACK/lights1.txt.away"
start=$(now_ns)
start_saver -root
wait "$SAVER_PID"
status=$?
SAVER_PID=
ms=$((($(now_ns) - start) / 1000000))
echo "  missing lights file: status $status after $ms ms"
[ "$status" -eq 1 ] || fail "a missing lights file in a daemon's window gave status $status"
[ "$ms" -lt 2000 ] || fail "a missing lights file in a daemon's window took $ms ms to end"
grep -q "lights" "$WORK/run.log" || fail "no message about the lights file on standard error"
mv "$PACK/lights1.txt.away" "$PACK/lights1.txt"
stop_xvfb
# No OpenGL on this display: the switch to the software device is only a warning.
start_xvfb 640x480 -extension GLX
KELVARA_MESSAGES= start_saver -root
sleep 4
kill -0 "$SAVER_PID" 2>/dev/null || fail "the run without OpenGL did not go on"
grep -q "warning" "$WORK/run.log" || fail "no warning on standard error for the switch to software"
! xwininfo -root -tree | grep -q '"Kelvara"' || fail "a box appeared in a daemon's window"
signal_now TERM
ended_by SIGTERM "$START"

echo "case: small things"
"$BIN" -h | grep -q "^Usage: kelvara" || fail "-h printed no help"
mkdir -p "$WORK/badreg/kelvara"
echo "init_in=$WORK/no-such-pack" >"$WORK/badreg/kelvara/registry"
for mode in /s -root "--window /s"; do
  # shellcheck disable=SC2086
  out=$(XDG_CONFIG_HOME=$WORK/badreg timeout 10 "$BIN" $mode 2>&1)
  status=$?
  [ "$status" -eq 1 ] && echo "$out" | grep -q "$WORK/no-such-pack" ||
    fail "a missing asset folder with $mode: status $status, '$out'"
done
echo "  a missing asset folder is named, status 1"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 10 "$BIN" /s 2>&1)
status=$?
[ "$status" -eq 1 ] && echo "$out" | grep -q "no display" || fail "no display: $status '$out'"
echo "  no display: status 1, '$out'"
# Other programs may start dbus-launch meanwhile: what counts is whether this run starts one.
if command -v strace >/dev/null; then
  env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR strace -f -qq -e trace=execve \
    -o "$WORK/exec.log" "$BIN" --frames 3 /s >"$WORK/run.log" 2>&1 ||
    fail "a run without a session bus failed"
  ! grep -v ENOENT "$WORK/exec.log" | grep -q 'execve("[^"]*dbus-launch' ||
    fail "a run without a session bus started dbus-launch"
  echo "  a run without a session bus starts no dbus-launch"
fi
! grep -q "client.conf" "$WORK/run.log" || fail "the run spoke to the sound server"
echo "PASS"
