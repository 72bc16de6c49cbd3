#!/bin/bash
# End to end on a private Xvfb: smooth edges. With --antialias 4 the OpenGL device and the
# software device show the same frame within the tolerance of scene_devices.sh, and a frame
# that differs from the one without samples; an OpenGL without multisampling (Mesa's
# softpipe) runs without and says so once on standard error; in a daemon's window both
# devices draw the scene with samples on, also after the window is resized.
# Argument 1: the build directory. Needs Xvfb, xdpyinfo and ImageMagick.
set -u
BUILD=$(cd "${1:?usage: antialias.sh BUILD_DIR}" && pwd)
BIN=$BUILD/kelvara
HOST=$BUILD/tools/host_window/kelvara-host-window
FUZZ=6%        # as scene_devices.sh: a channel may differ by this much
MAX_PERMILLE=5 # and at most this share of the pixels may differ more
export KELVARA_MESSAGES=stderr
WORK=$(mktemp -d)
export XDG_CONFIG_HOME=$WORK/config  # no user registry: the build's defaults apply
XVFB_PID=
SAVER_PID=
HOST_PID=

cleanup() {
  [ -n "$SAVER_PID" ] && kill "$SAVER_PID" 2>/dev/null && wait "$SAVER_PID" 2>/dev/null
  [ -n "$HOST_PID" ] && kill "$HOST_PID" 2>/dev/null && wait "$HOST_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in Xvfb xdpyinfo compare import; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup installs it)"
done
[ -x "$BIN" ] || fail "no program at $BIN"
[ -x "$HOST" ] || fail "no host window tool at $HOST"

. "$(dirname "$0")/lib/xvfb.sh"
start_xvfb 1024x768

# run NAME ARGS...: one fixed run to frame 40 with its screenshot in $WORK/NAME.png.
run() {
  local name=$1
  shift
  (cd "$WORK" && "$BIN" "$@" --seed 1 --fixed-step 0.05 --frames 40 \
    --screenshot "$WORK/$name.png" /s >"$WORK/$name.log" 2>&1) ||
    fail "the run $name failed: $(tail -5 "$WORK/$name.log")"
}

differing() {  # differing A B FUZZ: pixels of A and B apart by more than FUZZ
  local n
  n=$(compare -metric AE -fuzz "$3" "$WORK/$1.png" "$WORK/$2.png" null: 2>&1)
  [[ "$n" =~ ^[0-9]+$ ]] || fail "compare $1 $2 said '$n'"
  echo "$n"
}

# The OpenGL device here must offer 4 samples for the comparison to mean anything.
run hal-4 --device hal --antialias 4
grep -q "on hal" "$WORK/hal-4.log" || fail "the hal run did not run on hal: $(cat "$WORK/hal-4.log")"
if ! grep -q "on hal with 4 samples" "$WORK/hal-4.log"; then
  echo "SKIP: this OpenGL offers no 4 samples: $(grep offers "$WORK/hal-4.log")"
else
  run ref-4 --device ref --antialias 4
  grep -q "on ref with 4 samples" "$WORK/ref-4.log" || fail "ref-4: $(cat "$WORK/ref-4.log")"
  run hal-0 --device hal --antialias 0
  pixels=$((1024 * 768))
  limit=$((pixels * MAX_PERMILLE / 1000))
  apart=$(differing hal-4 ref-4 "$FUZZ")
  echo "hal and ref with 4 samples: $apart of $pixels pixels differ by more than $FUZZ (limit $limit)"
  if [ "$apart" -gt "$limit" ]; then
    mkdir -p "$BUILD/antialias_failure" && cp "$WORK"/*.png "$BUILD/antialias_failure/"
    fail "the devices disagree with 4 samples; frames kept in $BUILD/antialias_failure"
  fi
  smoothed=$(differing hal-0 hal-4 0)
  echo "hal with and without samples: $smoothed pixels differ"
  [ "$smoothed" -gt $((pixels / 200)) ] || fail "4 samples changed only $smoothed pixels"
fi

# An OpenGL without multisampling: runs without, and says so once.
GALLIUM_DRIVER=softpipe run softpipe --device hal --antialias 4
grep -q "on hal;" "$WORK/softpipe.log" || fail "softpipe: not on hal without samples: $(cat "$WORK/softpipe.log")"
said=$(grep -c "offers no antialiasing" "$WORK/softpipe.log")
[ "$said" -eq 1 ] || fail "softpipe: the shortfall was said $said times: $(cat "$WORK/softpipe.log")"
echo "softpipe: $(grep "offers no antialiasing" "$WORK/softpipe.log")"

# A daemon's window, resized while the saver runs, on both devices with samples on.
for device in hal ref; do
  rm -f "$WORK/host.in" "$WORK/host.out"
  mkfifo "$WORK/host.in"
  "$HOST" 320 240 <"$WORK/host.in" >"$WORK/host.out" &
  HOST_PID=$!
  exec 4>"$WORK/host.in"
  WID=
  for _ in $(seq 50); do
    WID=$(head -1 "$WORK/host.out" 2>/dev/null)
    [ -n "$WID" ] && break
    sleep 0.1
  done
  [ -n "$WID" ] || fail "the host window did not appear"
  (cd "$WORK" && exec "$BIN" --device "$device" --antialias 4 -window-id "$WID") \
    >"$WORK/hosted-$device.log" 2>&1 &
  SAVER_PID=$!
  for size in "320 240" "400 300"; do
    set -- $size
    [ "$1" = 320 ] || echo "resize $1 $2" >&4
    shown=
    for _ in $(seq 60); do
      kill -0 "$SAVER_PID" 2>/dev/null || fail "$device in the window ended by itself: $(cat "$WORK/hosted-$device.log")"
      if import -window "$WID" "$WORK/hosted.png" 2>/dev/null &&
        [ "$(identify -format '%wx%h' "$WORK/hosted.png")" = "$1x$2" ] &&
        [ "$(convert "$WORK/hosted.png" -format '%[fx:mean.b > mean.g ? 1 : 0]' \
          -crop "$(($1 / 2))x$(($2 / 8))+$(($1 / 4))+$(($2 * 3 / 4))" info: | head -1)" = 1 ]; then
        shown=yes
        break
      fi
      sleep 0.5
    done
    [ -n "$shown" ] || fail "$device in the window at $1x$2 shows no sea"
    echo "hosted $device with 4 samples: the scene at $1x$2"
  done
  kill -TERM "$SAVER_PID"
  wait "$SAVER_PID"
  status=$?
  SAVER_PID=
  # A daemon's SIGTERM ends the saver as the signal would (status 128 + 15).
  [ "$status" -eq 143 ] || fail "hosted $device ended with status $status: $(tail -5 "$WORK/hosted-$device.log")"
  ! grep -q "offers no antialiasing" "$WORK/hosted-$device.log" || [ "$device" = hal ] ||
    fail "the software device in the window had no samples"
  echo quit >&4
  exec 4>&-
  wait "$HOST_PID" 2>/dev/null
  HOST_PID=
done
echo "PASS"
