#!/bin/bash
# End to end on a private Xvfb: `kelvara /s` shows the same scene on the OpenGL device as on
# the software device. Both run with the same seed and fixed time step to the same frame; the
# two screenshots must agree within a small colour tolerance (rasterization rules and filtering
# differ a little between the devices). Moments: the opening frames, and the opening plane in
# view at 5 s. Argument 1: the build directory. Needs Xvfb, xdpyinfo and ImageMagick's compare.
set -u
BUILD=$(cd "${1:?usage: scene_devices.sh BUILD_DIR}" && pwd)
BIN=$BUILD/kelvara
FUZZ=6%            # a channel may differ by this much before the pixel counts as different
MAX_PERMILLE=5     # and at most this share of the pixels may differ
export KELVARA_MESSAGES=stderr
WORK=$(mktemp -d)
export XDG_CONFIG_HOME=$WORK/config  # no user registry: the build's defaults apply
XVFB_PID=

cleanup() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in Xvfb xdpyinfo compare; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
done
[ -x "$BIN" ] || fail "no program at $BIN"

. "$(dirname "$0")/lib/xvfb.sh"
start_xvfb 800x600

passed=0
for frames in 10 100; do
  for device in hal ref; do
    (cd "$WORK" && "$BIN" --device "$device" --seed 1 --fixed-step 0.05 --frames "$frames" \
      --screenshot "$WORK/$device-$frames.png" /s >"$WORK/$device-$frames.log" 2>&1) ||
      fail "the $device run to frame $frames failed: $(tail -5 "$WORK/$device-$frames.log")"
  done
  size_hal=$(identify -format '%wx%h' "$WORK/hal-$frames.png")
  size_ref=$(identify -format '%wx%h' "$WORK/ref-$frames.png")
  [ "$size_hal" = "$size_ref" ] || fail "frame $frames: sizes differ ($size_hal, $size_ref)"
  w=${size_hal%x*}
  h=${size_hal#*x}
  differing=$(compare -metric AE -fuzz "$FUZZ" "$WORK/hal-$frames.png" "$WORK/ref-$frames.png" \
    "$WORK/diff-$frames.png" 2>&1 >/dev/null)
  [[ "$differing" =~ ^[0-9]+$ ]] || fail "frame $frames: compare said '$differing'"
  limit=$((w * h * MAX_PERMILLE / 1000))
  if [ "$differing" -gt "$limit" ]; then
    keep=$BUILD/scene_devices_failure
    mkdir -p "$keep" && cp "$WORK"/*-"$frames".png "$keep"/
    fail "frame $frames: $differing of $((w * h)) pixels differ by more than $FUZZ" \
      "(at most $limit allowed); frames kept in $keep"
  fi
  echo "frame $frames at ${w}x${h}: $differing pixels differ by more than $FUZZ"
  passed=$((passed + 1))
done
echo "$passed passed, 0 failed"
