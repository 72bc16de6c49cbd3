#!/bin/bash
# End to end, headless on the software device: every kind of file the saver reads is
# replaced in turn by a FIFO, a folder, a link to /dev/zero and (as another user) a file
# it may not read. Each run ends within 2 s of a normal run's time: the files without
# which the scene cannot run (models, their companions and groups, X files, lights) end
# it with status 1 and a line naming the file; textures, the glyph widths and the
# settings (the pack's and the user's) leave the scene drawn without them (status 0, a
# frame written); an unusable user registry is named and the installed one applies. A
# pack whose folders may be entered but not listed (0711) runs for another user. A
# relative --screenshot lands in the folder the program was started in, not in the pack.
# Also kelvara-config with a FIFO as the registry. Cases run side by side.
# Argument 1: the build directory.
set -u
. "$(dirname "$0")/lib/clock.sh"
BUILD=$(cd "${1:?usage: unusual_files.sh BUILD_DIR}" && pwd)
BIN=$BUILD/kelvara
TOOL=$BUILD/tools/config/kelvara-config
PACK=$BUILD/assets
LIMIT_MS=2000  # beyond a normal run's time, measured below
export KELVARA_MESSAGES=stderr
unset WAYLAND_DISPLAY SDL_VIDEODRIVER DISPLAY
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
chmod 755 "$WORK"  # the other user's runs live here too

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ -x "$BIN" ] || fail "no program at $BIN"
[ -x "$TOOL" ] || fail "no kelvara-config at $TOOL"
[ -f "$PACK/lights1.txt" ] || fail "no asset pack at $PACK"

# Another user for the permission cases: root reads everything, and the owner of a 0711
# folder may list it. Without root, unreadable files are tried as ourselves.
OTHER=
PERMISSIONS=yes
if [ "$(id -u)" -ne 0 ]; then
  echo "note: not root: the 0711 case is skipped (it needs a user other than the pack's owner)"
elif command -v setpriv >/dev/null && getent passwd nobody >/dev/null; then
  OTHER="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups --"
else
  PERMISSIONS=
  echo "note: no setpriv or no user nobody: the unreadable-file and 0711 cases are skipped"
fi

# A pack of its own for one case: real folders, each file a link to the built pack's.
make_pack() {
  local dir=$1 f
  mkdir -p "$dir/pack/textures" "$dir/pack/model" "$dir/pack/xfiles" "$dir/config/kelvara"
  for f in "$PACK"/* "$PACK"/*/*; do
    [ -f "$f" ] && ln -s "$f" "$dir/pack/${f#"$PACK"/}"
  done
  echo "init_in=$dir/pack" >"$dir/config/kelvara/registry"
}

# Puts a special file of kind $2 at path $1 (in place of whatever is there).
make_special() {
  local path=$1 kind=$2 original
  original=$(readlink -f "$path" 2>/dev/null || true)
  rm -f "$path"
  case $kind in
    fifo) mkfifo "$path" ;;
    folder) mkdir "$path" ;;
    zero) ln -s /dev/zero "$path" ;;
    unreadable)
      if [ -f "$original" ]; then cp "$original" "$path"; else echo x >"$path"; fi
      chmod 000 "$path"
      ;;
  esac
}

# One case: name, kind, file (relative to the pack, or "registry"), expectation
# ("end": status 1 with a line naming the file; "draw": status 0 and a frame written).
run_case() {
  local name=$1 kind=$2 file=$3 expect=$4
  local dir=$WORK/$name target as=
  mkdir -p "$dir"
  make_pack "$dir"
  case $file in
    registry | user-options.dat) target=$dir/config/kelvara/${file#user-} ;;
    *) target=$dir/pack/$file ;;
  esac
  chmod -R a+rX "$dir/config"
  if [ "$kind" = pack0711 ]; then
    chmod 0711 "$dir/pack" "$dir/pack"/*/
  else
    make_special "$target" "$kind"
  fi
  if [ "$kind" = unreadable ] || [ "$kind" = pack0711 ]; then as=$OTHER; fi
  chmod 777 "$dir"
  local start end status
  start=$(now_ns)
  (cd "$dir" && XDG_CONFIG_HOME=$dir/config timeout -k 2 10 $as "$BIN" --device ref --frames 2 \
    --screenshot shot.png /s >"$dir/log" 2>&1)
  status=$?
  end=$(now_ns)
  echo "$status $(((end - start) / 1000000))" >"$dir/result"
}

# Which message a kind must give, besides the file's name.
reason_of() {
  case $1 in
    unreadable) echo "cannot open: Permission denied" ;;
    *) echo "not a regular file" ;;
  esac
}

check_case() {
  local name=$1 kind=$2 file=$3 expect=$4
  local dir=$WORK/$name status ms log base
  read -r status ms <"$dir/result"
  log=$(cat "$dir/log")
  base=${file##*/}
  [ "$status" -ne 124 ] && [ "$status" -ne 137 ] || fail "[$name] hung: killed after 10 s; log: $log"
  [ "$ms" -lt "$LIMIT_MS" ] || fail "[$name] took $ms ms (at most $LIMIT_MS): $log"
  case $expect in
    end)
      [ "$status" -eq 1 ] || fail "[$name] status $status, 1 expected: $log"
      grep -qF "$base: $(reason_of "$kind")" <<<"$log" ||
        fail "[$name] no line naming $base and '$(reason_of "$kind")': $log"
      ;;
    draw)
      [ "$status" -eq 0 ] || fail "[$name] status $status, 0 expected: $log"
      [ -s "$dir/shot.png" ] || fail "[$name] no frame written beside the start folder: $log"
      [ ! -e "$dir/pack/shot.png" ] || fail "[$name] the relative screenshot went into the pack"
      ;;
    named)  # the scene still runs, and the unusable file was named
      [ "$status" -eq 0 ] || fail "[$name] status $status, 0 expected: $log"
      grep -qF "$base: $(reason_of "$kind")" <<<"$log" ||
        fail "[$name] no line naming $base and '$(reason_of "$kind")': $log"
      ;;
  esac
  echo "[$name] status $status after $ms ms"
}

# The files: those that end the run, and those the scene does without.
ENDING=(model/bear_intro.mdl model/gull1.mdl model/gull1T.mdl model/bear_intro01.mdl
  xfiles/cessna.x xfiles/iceberg1.x lights1.txt)
DRAWN=(textures/clouds.tga textures/font.tga textures/intro.jpg textures/water1_0.tga
  model/bear_fur.tga xfiles/cessna_red.tga font_size.dat options.dat user-options.dat)
KINDS=(fifo folder zero)
[ -n "$PERMISSIONS" ] && KINDS+=(unreadable)

CASES=()
for kind in "${KINDS[@]}"; do
  for f in "${ENDING[@]}"; do CASES+=("$kind-${f//\//_} $kind $f end"); done
  for f in "${DRAWN[@]}"; do CASES+=("$kind-${f//\//_} $kind $f draw"); done
  CASES+=("$kind-registry $kind registry named")
done
[ -n "$OTHER" ] && CASES+=("pack0711 pack0711 - draw")
# The plain pack first, alone: what a normal run costs on this machine now. Every case may
# take 2 s more than that (a wait on a FIFO or a gigabyte read from /dev/zero takes far more),
# so the limit does not measure the machine's load.
run_case plain none - draw
check_case plain none - draw
read -r _ base_ms <"$WORK/plain/result"
LIMIT_MS=$((LIMIT_MS + base_ms))

# Side by side, a few at a time: each run is short.
JOBS=4
running=0
for c in "${CASES[@]}"; do
  # shellcheck disable=SC2086  # a case is four words
  run_case $c &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
for c in "${CASES[@]}"; do
  # shellcheck disable=SC2086
  check_case $c
done

# kelvara-config with a FIFO as the user registry: no hang, the file named.
mkdir -p "$WORK/tool/config/kelvara"
mkfifo "$WORK/tool/config/kelvara/registry"
out=$(cd "$WORK/tool" && XDG_CONFIG_HOME=$WORK/tool/config timeout -k 2 10 "$TOOL" show 2>&1)
status=$?
[ "$status" -ne 124 ] && [ "$status" -ne 137 ] || fail "kelvara-config show hung on a FIFO registry"
grep -q "registry: not a regular file" <<<"$out" || fail "kelvara-config did not name the registry: $out"
echo "[kelvara-config, FIFO registry] status $status"
echo "PASS: ${#CASES[@]} cases and the plain pack, each within $LIMIT_MS ms"
