# Shared by the end-to-end scripts: does a screenshot show the scene?
#   shows_scene FILE [quiet]   succeeds when FILE shows a bright sky above a darker sea with more blue than green
#                              (the loading picture's sky is darker); prints the figures unless
#                              quiet
shows_scene() {
  local w h sky sea
  w=$(identify -format "%w" "$1") && h=$(identify -format "%h" "$1") || return 1
  sky=$(convert "$1" -crop "$((w / 2))x$((h / 8))+$((w / 4))+$((h / 10))" +repage \
    -format "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]" info:)
  sea=$(convert "$1" -crop "$((w / 2))x$((h / 8))+$((w / 4))+$((h * 3 / 4))" +repage \
    -format "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b]" info:)
  [ -n "${2:-}" ] || echo "  $1 (${w}x$h): sky rgb $sky, sea rgb $sea"
  awk -v sky="$sky" -v sea="$sea" 'BEGIN { split(sky, k, " "); split(sea, s, " ")
    bright = k[1] + k[2] + k[3]
    exit (bright > 1.8 && bright > (s[1] + s[2] + s[3]) + 0.3 && s[3] > s[2]) ? 0 : 1 }'
}
