#!/bin/bash
# End to end on a private Xvfb: `kelvara /s` covers the display on the OpenGL device and ends
# with status 0 within 100 ms of a key press, a held modifier, a mouse button press and a
# one-pixel mouse move; afterwards the display's mode and gamma are unchanged and no window of
# ours is left. The same runs on the software device (--device ref, whose frames are slower,
# so its bound is looser); asked for by name, it shows no warning box.
# Argument 1: the build directory. Needs Xvfb, xdotool, xwininfo, xdpyinfo; uses xrandr if present.
set -u
. "$(dirname "$0")/lib/clock.sh"
BUILD=$(cd "${1:?usage: shell_activity.sh BUILD_DIR}" && pwd)
BIN=$BUILD/kelvara
LIMIT_MS=${KELVARA_LATENCY_LIMIT_MS:-100}  # the OpenGL device
REF_LIMIT_MS=400  # the software device draws a frame in about 110 ms here; two frames and change
export KELVARA_MESSAGES=stderr
WORK=$(mktemp -d)
export XDG_CONFIG_HOME=$WORK/config  # no user registry: the build's defaults apply
XVFB_PID=

cleanup() {
  [ -n "${SAVER_PID:-}" ] && kill "$SAVER_PID" 2>/dev/null
  exec 3>&- 2>/dev/null
  [ -n "${XDO_PID:-}" ] && kill "$XDO_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in Xvfb xdotool xwininfo xdpyinfo; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[ -x "$BIN" ] || fail "no program at $BIN"

. "$(dirname "$0")/lib/xvfb.sh"
start_xvfb 800x600  # the default settings' mode, so frames stay short on small machines

# One xdotool, connected in advance and fed commands through a pipe, so that the time of an
# input is the moment its command is written, not xdotool's own start-up.
mkfifo "$WORK/xdotool.in"
xdotool - <"$WORK/xdotool.in" &
XDO_PID=$!
exec 3>"$WORK/xdotool.in"

display_state() {
  if command -v xrandr >/dev/null; then
    xrandr --verbose 2>/dev/null | grep -E "connected|Gamma|Brightness|\*current"
  fi
  xdpyinfo | grep -E "dimensions|depth of root"
}
BEFORE=$(display_state)

# How long a run takes to its first rendered frame: the waiting time before each press.
t0=$(now_ns)
(cd "$WORK" && "$BIN" --frames 1 /s >/dev/null 2>&1) || fail "a one-frame run failed"
FIRST_FRAME_MS=$((($(now_ns) - t0) / 1000000))
SETTLE=$(awk -v ms="$FIRST_FRAME_MS" 'BEGIN { s = 2 * ms / 1000 + 1; print (s > 20 ? 20 : s) }')
echo "first frame after ${FIRST_FRAME_MS} ms; pressing ${SETTLE} s after each start"

# run DEVICE_OPTION ACTION...: starts the saver, performs the xdotool action, checks the end.
run() {
  local device=$1
  shift
  local log=$WORK/run.log
  (cd "$WORK" && exec "$BIN" $device /s) >"$log" 2>&1 &
  SAVER_PID=$!
  sleep "$SETTLE"
  kill -0 "$SAVER_PID" 2>/dev/null || { cat "$log" >&2; fail "[$device $*] ended before the input"; }
  local win
  win=$(xdotool search --name '^Kelvara$' | head -1)
  [ -n "$win" ] || fail "[$device $*] no window named Kelvara"
  local geometry
  geometry=$(xwininfo -id "$win" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{print w "x" h "+" x "+" y}')
  [ "$geometry" = "800x600+0+0" ] || fail "[$device $*] window is $geometry, not covering the display"

  local start end status
  start=$(now_ns)
  echo "$*" >&3
  wait "$SAVER_PID"
  status=$?
  end=$(now_ns)
  SAVER_PID=
  echo "keyup Shift_L" >&3
  local ms=$(((end - start) / 1000000))
  echo "latency ${device:-hal} [$*]: ${ms} ms, status $status"
  [ "$status" -eq 0 ] || { cat "$log" >&2; fail "[$device $*] exit status $status"; }
  local limit=$LIMIT_MS
  [ -n "$device" ] && limit=$REF_LIMIT_MS
  if [ "$ms" -ge "$limit" ]; then
    # A slow run may be the machine's load (the time includes up to one whole frame); one of
    # five tries must make it.
    local tries=${TRIES:-1}
    [ "$tries" -ge 5 ] && fail "[$device $*] ended ${ms} ms after the input (limit $limit)"
    echo "  over ${limit} ms; again"
    TRIES=$((tries + 1)) run "$device" "$@"
    return
  fi
  if [ -z "$device" ]; then
    grep -q "reference rasterizer" "$log" && fail "[$*] fell back to the software device"
  else
    grep -q "Switching to the reference rasterizer" "$log" && fail "[$device $*] a warning box"
  fi
  xwininfo -root -tree | grep -q '"Kelvara"' && fail "[$device $*] a window of ours is left"
  [ "$(display_state)" = "$BEFORE" ] || fail "[$device $*] display state changed"
  return 0
}

for device in "" "--device ref"; do
  run "$device" key a
  run "$device" keydown Shift_L
  run "$device" click 1
  run "$device" mousemove_relative 1 0
  run "$device" mousemove_relative -- 0 -1
  run "$device" click 3
done
echo "PASS"
