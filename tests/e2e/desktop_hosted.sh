#!/bin/bash
# End to end on a private Xvfb: Kelvara as a screen-saver daemon's module. A stand-in daemon
# window (tools/host_window) is handed over with -window-id and with XSCREENSAVER_WINDOW; the
# scene must show in it, follow a resize, survive a key press and mouse movement, and end within
# 500 ms of SIGTERM (killed by it, as stock modules end) and of the window's destruction
# (status 0), on the OpenGL device and
# once on the software device. Also: the refusals of switches that mean nothing there, and of
# a Wayland token in XSCREENSAVER_WINDOW.
# Argument 1: the build directory. Needs Xvfb, xdotool, xdpyinfo and ImageMagick's import.
set -u
. "$(dirname "$0")/lib/clock.sh"
BUILD=$(cd "${1:?usage: desktop_hosted.sh BUILD_DIR}" && pwd)
BIN=$BUILD/kelvara
HOST=$BUILD/tools/host_window/kelvara-host-window
LIMIT_MS=500
export KELVARA_MESSAGES=stderr
WORK=$(mktemp -d)
export XDG_CONFIG_HOME=$WORK/config  # no user registry: the build's defaults apply
XVFB_PID=
SAVER_PID=
HOST_PID=

cleanup() {
  [ -n "$SAVER_PID" ] && kill "$SAVER_PID" 2>/dev/null
  exec 4>&- 2>/dev/null
  [ -n "$HOST_PID" ] && kill "$HOST_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORK/saver.log" ] && sed 's/^/  saver: /' "$WORK/saver.log" >&2
  exit 1
}

for tool in Xvfb xdotool xdpyinfo import convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[ -x "$BIN" ] || fail "no program at $BIN"
[ -x "$HOST" ] || fail "no host window tool at $HOST"

for attempt in 1 2 3 4 5; do
  export DISPLAY=:$((100 + RANDOM % 800))
  Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdpyinfo >/dev/null 2>&1 && break
  kill "$XVFB_PID" 2>/dev/null
  XVFB_PID=
done
[ -n "$XVFB_PID" ] || fail "Xvfb did not start"

# host_start W H: a new stand-in daemon window (of a 32-bit visual with HOST_VISUAL=argb); its
# id in $WID, its commands through fd 4.
host_start() {
  rm -f "$WORK/host.in" "$WORK/host.out"
  mkfifo "$WORK/host.in"
  "$HOST" "$1" "$2" ${HOST_VISUAL:-} <"$WORK/host.in" >"$WORK/host.out" &
  HOST_PID=$!
  exec 4>"$WORK/host.in"
  for _ in $(seq 50); do
    WID=$(head -1 "$WORK/host.out" 2>/dev/null)
    [ -n "$WID" ] && return 0
    sleep 0.1
  done
  fail "the host window did not appear"
}

# host_do COMMAND: sends it and waits for the X server to have carried it out.
host_do() {
  local before
  before=$(grep -c '^ok$' "$WORK/host.out")
  echo "$*" >&4
  for _ in $(seq 100); do
    [ "$(grep -c '^ok$' "$WORK/host.out")" -gt "$before" ] && return 0
    sleep 0.01
  done
  fail "the host window did not answer '$*'"
}

host_stop() {
  echo quit >&4
  exec 4>&-
  wait "$HOST_PID" 2>/dev/null
  HOST_PID=
}

# shows_scene FILE WIDTH HEIGHT: the screenshot has the window's size and shows the scene:
# a bright sky above a darker sea with more blue than green, not the host's flat grey.
shows_scene() {
  local size sky sea
  size=$(identify -format "%wx%h" "$1")
  [ "$size" = "$2x$3" ] || { [ -n "${4:-}" ] || echo "  $1 is $size, not $2x$3"; return 1; }
  sky=$(convert "$1" -crop "$(($2 / 2))x$(($3 / 8))+$(($2 / 4))+$(($3 / 10))" +repage \
    -format "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]" info:)
  sea=$(convert "$1" -crop "$(($2 / 2))x$(($3 / 8))+$(($2 / 4))+$(($3 * 3 / 4))" +repage \
    -format "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]" info:)
  [ -n "${4:-}" ] || echo "  $1: sky rgb $sky, sea rgb $sea"
  awk -v sky="$sky" -v sea="$sea" 'BEGIN {
    split(sky, k, " "); split(sea, s, " ")
    grey = 128 / 255
    flat = (k[1] - grey) ^ 2 + (k[2] - grey) ^ 2 + (k[3] - grey) ^ 2 < 0.002
    ok = !flat && (k[1] + k[2] + k[3]) > (s[1] + s[2] + s[3]) + 0.3 && s[3] > s[2]
    exit ok ? 0 : 1 }'
}

# scene_in_window FILE W H: screenshots the host window until it shows the scene at that
# size (the loading screen and a resize take a moment), at most about 30 s.
scene_in_window() {
  for _ in $(seq 60); do
    kill -0 "$SAVER_PID" 2>/dev/null || fail "the saver ended by itself"
    if import -window "$WID" "$1" 2>/dev/null && shows_scene "$1" "$2" "$3" quiet; then
      shows_scene "$1" "$2" "$3"
      return 0
    fi
    sleep 0.5
  done
  shows_scene "$1" "$2" "$3" || fail "$1 does not show the scene"
}

# ended_within START_NS WHAT [STATUS]: the saver has ended with STATUS (0) soon enough.
ended_within() {
  local status end ms want=${3:-0}
  wait "$SAVER_PID"
  status=$?
  end=$(now_ns)
  SAVER_PID=
  ms=$(((end - $1) / 1000000))
  echo "  ended ${ms} ms after $2, status $status"
  [ "$status" -eq "$want" ] || fail "exit status $status after $2, not $want"
  [ "$ms" -lt "$LIMIT_MS" ] || fail "ended ${ms} ms after $2 (limit $LIMIT_MS)"
}

# case HOW ENDING [OPTION...]: one hosted run. HOW is "option" (-window-id) or "environment".
hosted_case() {
  local how=$1 ending=$2
  shift 2
  echo "case: $how, ended by $ending $*"
  host_start 640 480
  if [ "$how" = option ]; then
    (cd "$WORK" && exec "$BIN" "$@" -window-id "$WID" --fps) >"$WORK/saver.log" 2>&1 &
  else
    (cd "$WORK" && XSCREENSAVER_WINDOW=$((WID)) exec "$BIN" "$@") >"$WORK/saver.log" 2>&1 &
  fi
  SAVER_PID=$!
  scene_in_window "$WORK/$how-1.png" 640 480

  host_do resize 900 360
  sleep 0.5
  scene_in_window "$WORK/$how-2.png" 900 360

  xdotool mousemove 300 200 key a mousemove 320 240 click 1
  sleep 1
  kill -0 "$SAVER_PID" 2>/dev/null || fail "a key press or the mouse ended a hosted saver"
  # The host window is still ours to screenshot: the saver grabbed nothing.
  import -window "$WID" "$WORK/$how-3.png" || fail "no screenshot after the input"
  shows_scene "$WORK/$how-3.png" 900 360 || fail "no scene after the input"

  local start
  start=$(now_ns)
  if [ "$ending" = SIGTERM ]; then
    kill -TERM "$SAVER_PID"
    ended_within "$start" "$ending" 143
  else
    host_do destroy
    ended_within "$start" "$ending"
  fi
  host_stop
}

hosted_case option SIGTERM
hosted_case environment destroy
hosted_case option destroy
hosted_case environment SIGTERM
hosted_case option SIGTERM --device ref  # the software device, through the window surface
HOST_VISUAL=argb hosted_case option destroy  # a 32-bit window, as compositing desktops make

# refused COMMAND...: exits 2 at once with a message naming what is wrong.
refused() {
  local pattern=$1
  shift
  local out status
  out=$(cd "$WORK" && timeout 10 "$@" 2>&1)
  status=$?
  [ "$status" -eq 2 ] || fail "'$*' exited $status, not 2"
  echo "$out" | grep -q -- "$pattern" || fail "'$*' said '$out'"
  echo "  refused: $*"
}
echo "case: refusals"
refused "means nothing" "$BIN" -window-id 0x400001 /s
refused "means nothing" "$BIN" --root --window
refused "not an X window id" env XSCREENSAVER_WINDOW=wl-token-5f3a "$BIN"
refused "needs an X window id" "$BIN" -window-id 0
refused "microseconds" "$BIN" -root -delay -5
# A window that does not exist is an error of its own (status 1), not a crash.
out=$(cd "$WORK" && timeout 10 "$BIN" -window-id 0x7fff0001 2>&1)
status=$?
[ "$status" -eq 1 ] && echo "$out" | grep -q "no X window" || fail "missing window: $status '$out'"
echo "PASS"
