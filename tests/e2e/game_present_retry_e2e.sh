#!/usr/bin/env bash
# Frames through Present: the first pixmap is made once at start; one the server refuses leaves
# the game showing its picture the old way, and Present is tried again a few seconds later and
# used from then on. segment_shim.c, preloaded, logs and refuses the pixmaps.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

cc -shared -fPIC -O2 "$(dirname "$0")/segment_shim.c" -o "$E2E_TMP/segment_shim.so" -ldl || fail "cannot build the shim"
work=$(game_folder)
start_x
xdpyinfo -queryExtensions >"$E2E_TMP/extensions"
grep -q Present "$E2E_TMP/extensions" || { echo "SKIP: no Present on Xvfb"; exit 77; }
through_present() { grep -q 'memfd:klossbana-frame' "/proc/$GAME_PID/maps"; }
pixmaps() { wc -l <"$log"; }
quit() {
  game_key Escape
  wait_exit "$GAME_PID" 10
  [ "$exit_status" -eq 0 ] || fail "$1: exit status $exit_status"
}

log="$E2E_TMP/pixmaps.once"
start_game "$work" LD_PRELOAD="$E2E_TMP/segment_shim.so" KLOSS_PIXMAP_LOG="$log"
wait_game_window
wait_until "menu" 15 menu_shown menu
through_present || fail "frames not through Present"
[ "$(pixmaps)" -eq 1 ] || fail "$(pixmaps) pixmaps made at start: $(tr '\n' ' ' <"$log")"
quit "first pixmap"

log="$E2E_TMP/pixmaps.refused"
start_game "$work" LD_PRELOAD="$E2E_TMP/segment_shim.so" KLOSS_PIXMAP_LOG="$log" KLOSS_FAIL_PIXMAPS=1
wait_game_window
wait_until "menu the old way" 15 menu_shown refused
[ -z "$(game_boxes)" ] || fail "a refused pixmap shows an error box"
wait_until "Present tried again" 10 through_present
[ "$(pixmaps)" -eq 2 ] || fail "$(pixmaps) pixmaps asked for, not the refused one and one more"
wait_until "menu through Present" 5 menu_shown again
[ "$(differ refused again "$LOGO")" -eq 0 ] || fail "the menu differs through Present"
game_key 2
wait_until "serving screen through Present" 20 serving_shown
game_key Escape
wait_until "menu after Esc" 10 menu_shown back
quit "refused pixmap"
echo "game present retry e2e: ok"
