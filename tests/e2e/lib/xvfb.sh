# Shared by the end-to-end scripts: a private X server for the length of one script.
#   start_xvfb WIDTHxHEIGHT [XVFB_OPTION...]   exports DISPLAY and XVFB_PID, or fails
#   stop_xvfb                 for the script's exit trap
# Scripts define fail() before sourcing this.

# A display number nobody else uses; retried when the server does not come up. A number
# whose lock is held is skipped, and an answer only counts while our own server still runs:
# when another server holds the number ours exits at once, and xdpyinfo would reach theirs.
# -noreset: the probe is a client, and a server resets when its last client leaves, refusing
# whoever connects during the reset.
start_xvfb() {
  local size=$1 attempt number
  shift
  XVFB_PID=
  for attempt in 1 2 3 4 5 6 7 8; do
    number=$((100 + RANDOM % 800))
    [ -e "/tmp/.X$number-lock" ] && continue
    export DISPLAY=:$number
    Xvfb "$DISPLAY" -screen 0 "${size}x24" -nolisten tcp -noreset "$@" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do
      kill -0 "$XVFB_PID" 2>/dev/null || break
      xdpyinfo >/dev/null 2>&1 && kill -0 "$XVFB_PID" 2>/dev/null && return 0
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null
    XVFB_PID=
  done
  fail "Xvfb did not start"
}

stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  XVFB_PID=
}
