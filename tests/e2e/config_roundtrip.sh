#!/bin/bash
# kelvara-config end to end: set then show round-trips, refusals leave the file
# alone, damaged files fall back to the defaults, and files enciphered by an
# independent DES-CBC implementation (openssl, when its legacy provider is
# present) read back in both directions. Argument 1: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
tool="$build/tools/config/kelvara-config"
[ -x "$tool" ] || cmake --build "$build" --target kelvara-config >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Without a FILE the tool uses the installation folder the registry names: point the user
# registry at a folder of the test's own, so nothing is written into the build's asset pack.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/kelvara" "$work/pack"
echo "init_in=$work/pack" >"$XDG_CONFIG_HOME/kelvara/registry"
cd "$work/pack"

fail() { echo "FAIL: $*" >&2; exit 1; }
expect_line() { grep -qx -- "$2" <<<"$1" || fail "missing line '$2' in: $1"; }

# Round trip with an explicit file, then the default file of the installation folder.
"$tool" set options.dat brightness=128 screenWidth=1024 screenHeight=768 >/dev/null
shown=$("$tool" show options.dat)
expect_line "$shown" "brightness=128"
expect_line "$shown" "screenWidth=1024"
expect_line "$shown" "screenHeight=768"
expect_line "$shown" "value11=3"
grep -q '^#' <<<"$shown" && fail "a valid file was reported as defaults"
"$tool" set value4=-5 >/dev/null
expect_line "$("$tool" show)" "value4=-5"
expect_line "$("$tool" show)" "brightness=128"  # kept from the earlier set
# The lock file of concurrent sets stays (empty); nothing else may.
[ "$(ls -A | grep -vx .options.dat.lock)" = "options.dat" ] ||
  fail "temporary files left behind: $(ls -A)"

# Refusals: non-zero exit, clear message, file unchanged.
cp options.dat before.dat
for bad in brightness=256 brightness=-1 screenWidth=319 screenHeight=16385 \
           screenWidth=abc colour=3 brightness; do
  if "$tool" set options.dat "$bad" 2>err.txt; then fail "accepted $bad"; fi
  [ -s err.txt ] || fail "no message for $bad"
  cmp -s options.dat before.dat || fail "file changed by refused $bad"
done
grep -q "unknown setting 'colour'" <(
  "$tool" set options.dat colour=3 2>&1 || true) || fail "unknown name not named"
"$tool" set options.dat brightness=0 screenWidth=320 screenHeight=16384 >/dev/null \
  || fail "range limits refused"

# Help and usage.
"$tool" --help | grep -q "Usage: kelvara-config" || fail "--help"
"$tool" set --help | grep -q "NAME=VALUE" || fail "set --help"
"$tool" show --help >/dev/null || fail "show --help"
if "$tool" 2>/dev/null; then fail "no command accepted"; fi
if "$tool" frobnicate 2>/dev/null; then fail "unknown command accepted"; fi

# Damaged files show the defaults and say why.
printf 'short' > damaged.dat
expect_line "$("$tool" show damaged.dat)" "brightness=255"
{ head -c -4 options.dat; printf 'XXXX'; } > flipped.dat  # checksum replaced
shown=$("$tool" show flipped.dat)
grep -q '^# defaults: flipped.dat: ' <<<"$shown" || fail "damage not reported: $shown"
expect_line "$shown" "screenWidth=800"
"$tool" set flipped.dat brightness=9 2>err.txt >/dev/null
grep -q "starting from the defaults" err.txt || fail "no note on replacing a damaged file"
expect_line "$("$tool" show flipped.dat)" "screenWidth=800"

# Interoperability with an independent DES-CBC implementation.
key_text=$(sed -n 's/^KELVARA_SETTINGS_KEY:STRING=//p' "$build/CMakeCache.txt")
key_hex=$(printf '%s' "$key_text" | od -An -tx1 | tr -d ' \n')
key_hex=$(printf '%-16s' "$key_hex" | tr ' ' 0)
des() { openssl enc "$@" -des-cbc -K "$key_hex" -iv 0000000000000000 -nopad \
          -provider legacy -provider default 2>/dev/null; }
if printf '12345678' | des -e >/dev/null; then
  # Ours to theirs: openssl deciphers our file to the expected text.
  "$tool" set ours.dat brightness=200 screenWidth=1280 screenHeight=720 >/dev/null
  plain=$(head -c -4 ours.dat | des -d | od -An -c | tr -d ' \n')
  grep -q '200\\t1\\t1\\t100\\t1\\t100\\t1\\t1280\\t720\\t1\\t3' <<<"$plain" \
    || fail "our file deciphers to: $plain"
  # Theirs to ours: the same text padded by the format's rule (count byte last)
  # and enciphered by openssl, with the CRC trailer, is byte-identical and reads back.
  text=$'200\t1\t1\t100\t1\t100\t1\t1280\t720\t1\t3'
  { printf '%s' "$text"; head -c $(( 8 - ${#text} % 8 - 1 )) /dev/zero
    printf "\\x$(printf %02x $(( ${#text} % 8 )))"; } | des -e > theirs.bin
  { cat theirs.bin; tail -c 4 ours.dat; } > theirs.dat
  cmp -s theirs.dat ours.dat || fail "independent encipherment differs from ours"
  shown=$("$tool" show theirs.dat)
  expect_line "$shown" "screenWidth=1280"
  expect_line "$shown" "brightness=200"
else
  echo "note: openssl without the legacy DES provider; interoperability part skipped"
fi
# An init_in naming a folder that is not there: refused, the folder named, nothing written
# here (it once wrote ./options.dat and said only "wrote options.dat").
mkdir elsewhere && cd elsewhere
echo "init_in=$work/nowhere" >"$XDG_CONFIG_HOME/kelvara/registry"
if "$tool" set brightness=3 >out.txt 2>err.txt; then fail "set without a pack folder succeeded"; fi
grep -q "$work/nowhere" err.txt || fail "the missing folder is not named: $(cat err.txt)"
[ "$(ls -A)" = "$(printf 'err.txt\nout.txt')" ] || fail "set wrote here: $(ls -A)"
echo "init_in=$work/pack" >"$XDG_CONFIG_HOME/kelvara/registry"
cd ..

# Concurrent sets of different names: each read-modify-write waits for the other, so
# every pair keeps both changes (without the lock most pairs lost one).
pairs=${KELVARA_CONFIG_PAIRS:-60}
mkdir race && cd race
lost=0
for ((i = 1; i <= pairs; i++)); do
  "$tool" set options.dat brightness=$((i % 256)) >/dev/null &
  "$tool" set options.dat screenWidth=$((320 + i)) >/dev/null &
  wait
  shown=$("$tool" show options.dat)
  grep -qx "brightness=$((i % 256))" <<<"$shown" && grep -qx "screenWidth=$((320 + i))" <<<"$shown" ||
    lost=$((lost + 1))
done
[ "$lost" -eq 0 ] || fail "$lost of $pairs concurrent set pairs lost a change"
echo "$pairs concurrent set pairs kept both changes"
cd ..

echo "config round trip: ok"
