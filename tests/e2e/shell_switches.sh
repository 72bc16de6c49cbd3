#!/bin/bash
# End to end, without any display: the screensaver switches and the Linux options.
# /p 1234, /l, /a:5678, /x and foo end at once with 0, print nothing and open no window (the
# display named in DISPLAY does not exist, so any attempt would fail loudly); /c and an empty
# switch print the information box; quoted and unquoted program paths select the run mode,
# which renders headless on the software device; --help, --version and bad options.
# Argument 1: the build directory.
set -u
. "$(dirname "$0")/lib/clock.sh"
BUILD=$(cd "${1:?usage: shell_switches.sh BUILD_DIR}" && pwd)
BIN=$BUILD/kelvara
export KELVARA_MESSAGES=stderr
WORK=$(mktemp -d)
export XDG_CONFIG_HOME=$WORK/config
trap 'rm -rf "$WORK"' EXIT
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ -x "$BIN" ] || fail "no program at $BIN"

now_ms() { echo $(($(now_ns) / 1000000)); }

# expect_quiet ARGS...: status 0 within a second, nothing on either stream.
expect_quiet() {
  local start out status
  start=$(now_ms)
  out=$(cd "$WORK" && DISPLAY=:1999 "$BIN" "$@" 2>&1)
  status=$?
  local ms=$(($(now_ms) - start))
  echo "[$*] status $status after $ms ms"
  [ "$status" -eq 0 ] || fail "[$*] status $status"
  [ -z "$out" ] || fail "[$*] printed: $out"
  [ "$ms" -lt 1000 ] || fail "[$*] took $ms ms"
}

for switch in "/p 1234" "/l" "/a:5678" "/x" "foo" "-P:99" "/L"; do
  # shellcheck disable=SC2086  # the switch is meant to split into arguments
  expect_quiet $switch
done

# The configure switch and an empty command line show the information box (here: stderr).
for args in "/c" "/c:1234" "-C 77" ""; do
  # shellcheck disable=SC2086
  out=$(cd "$WORK" && DISPLAY=:1999 "$BIN" $args 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "[$args] status $status"
  grep -q "^Kelvara \[information\]:$" <<<"$out" || fail "[$args] no box caption: $out"
  grep -q "^Please visit our site https\?://" <<<"$out" || fail "[$args] no box text: $out"
  grep -q "^- free downloads$" <<<"$out" || fail "[$args] box text incomplete: $out"
  echo "[$args] information box shown"
done

# The run switch without a display renders headless on the software device.
expect_run() {
  local name=$1
  shift
  rm -f "$WORK/shot.png"
  (cd "$WORK" && env -u DISPLAY "$@" >"$WORK/run.log" 2>&1) || {
    cat "$WORK/run.log" >&2
    fail "[$name] run failed"
  }
  [ -s "$WORK/shot.png" ] || fail "[$name] no screenshot"
  head -c 8 "$WORK/shot.png" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a" ||
    fail "[$name] screenshot is not a PNG"
  # The headless adapter offers common sizes; the default settings ask for 800 x 600.
  local size
  size=$(od -An -tu1 -j16 -N8 "$WORK/shot.png" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}')
  [ "$size" = "800x600" ] || fail "[$name] screenshot is $size"
  echo "[$name] ran and wrote its frame"
}
mkdir -p "$WORK/my saver"
ln -s "$BIN" "$WORK/my saver/kelvara"
FRAMES=(--device ref --frames 2 --screenshot "$WORK/shot.png")
expect_run "quoted path with a space" "$WORK/my saver/kelvara" "${FRAMES[@]}" /s
expect_run "unquoted path, several spaces" "$BIN" "${FRAMES[@]}" "" "" /s
expect_run "bare s" "$BIN" "${FRAMES[@]}" s
expect_run "-S" "$BIN" "${FRAMES[@]}" -S
expect_quiet_path() {
  out=$(cd "$WORK" && DISPLAY=:1999 "$WORK/my saver/kelvara" /p 1234 2>&1) || fail "quoted /p"
  [ -z "$out" ] || fail "quoted /p printed: $out"
}
expect_quiet_path

# GNU options come before the switch.
out=$("$BIN" --help) || fail "--help status"
grep -q "^Usage: kelvara" <<<"$out" || fail "--help text: $out"
out=$("$BIN" --version) || fail "--version status"
grep -q "^kelvara [0-9]" <<<"$out" || fail "--version text: $out"
"$BIN" --bogus >/dev/null 2>"$WORK/err"
[ $? -eq 2 ] || fail "a bad option must give status 2"
grep -q "unknown option --bogus" "$WORK/err" || fail "bad option message: $(cat "$WORK/err")"
"$BIN" --frames 0 /s >/dev/null 2>&1
[ $? -eq 2 ] || fail "--frames 0 must give status 2"
echo "PASS"
