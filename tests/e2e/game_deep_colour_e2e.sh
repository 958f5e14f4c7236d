#!/usr/bin/env bash
# A 30-bit (deep colour) screen, whose own visual has 10 bits a channel: the game makes its
# window in a visual of 8 bits a channel and shows the menu and a random level in the same
# colours as on a 24-bit screen, through Present (its frame memory mapped) where the server
# offers it, and the old way where it does not (segment_shim.c, preloaded, hides Present: Xvfb
# always has it).
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

cc -shared -fPIC -O2 "$(dirname "$0")/segment_shim.c" -o "$E2E_TMP/segment_shim.so" -ldl || fail "cannot build the shim"
work=$(game_folder)
serving_shown() { shot "$1" && above 0.2 "$(mean "$1" "$STRIP")"; }
# The right part of the status strip, clear of the counter's text.
PLAIN_STRIP=360x60+640+700
# colour <shot> <region>: the mean red, green and blue of a region, 0..255 each.
colour() { convert "$E2E_TMP/$1.png" -crop "$2" +repage -format "%[fx:int(255*mean.r)] %[fx:int(255*mean.g)] %[fx:int(255*mean.b)]" info:; }
# presents_from_memory: the game's frames lie in its own mapped frame memory, which only the
# Present path makes.
presents_from_memory() { grep -q 'memfd:klossbana-frame' "/proc/$GAME_PID/maps"; }

for depth in 24 30 30old; do
  E2E_DEPTH=${depth%old}
  start_x
  if [ "$depth" = 30old ]; then
    start_game "$work" LD_PRELOAD="$E2E_TMP/segment_shim.so" KLOSS_NO_PRESENT=1
  else
    start_game "$work"
  fi
  wait_game_window
  wait_until "$depth-bit: menu" 15 menu_shown "menu$depth"
  [ -z "$(game_boxes)" ] || fail "$depth-bit: an error box is shown"
  if [ "$depth" = 30old ]; then
    ! presents_from_memory || fail "$depth-bit: frames through Present, which the server seems to lack"
  elif xdpyinfo -queryExtensions >"$E2E_TMP/extensions" && grep -q Present "$E2E_TMP/extensions"; then
    presents_from_memory || fail "$depth-bit: frames not through Present"
  fi
  game_key 2
  wait_until "$depth-bit: serving screen of a random level" 20 serving_shown "serving$depth"
  above 0.02 "$(mean "serving$depth" "$BRICKS")" || fail "$depth-bit: no bricks on the serving screen"
  game_key Escape
  wait_until "$depth-bit: menu after Esc" 10 menu_shown back
  game_key Escape
  wait_exit "$GAME_PID" 10
  [ "$exit_status" -eq 0 ] || fail "$depth-bit: exit status $exit_status"
  e2e_cleanup
done

# The menu is the same picture whatever the screen's depth; so is the strip's colour.
for deep in 30 30old; do
  d=$(convert "$E2E_TMP/menu24.png" "$E2E_TMP/menu$deep.png" -fuzz 2% -metric AE -compare -format "%[distortion]" info: 2>/dev/null)
  [ "${d:-1}" -le 0 ] 2>/dev/null || fail "the $deep-bit menu differs from the 24-bit one in ${d:-?} pixels"
  [ "$(colour serving24 "$PLAIN_STRIP")" = "$(colour "serving$deep" "$PLAIN_STRIP")" ] ||
    fail "status strip $(colour "serving$deep" "$PLAIN_STRIP") at $deep bits, $(colour serving24 "$PLAIN_STRIP") at 24"
done
echo "game deep colour e2e: ok"
