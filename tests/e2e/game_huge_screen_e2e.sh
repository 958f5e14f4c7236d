#!/usr/bin/env bash
# A screen wider than SDL's largest window (16384): with no window manager the game gets the
# largest window SDL allows, centred on the screen, without an error box; under openbox the
# window manager makes it full screen. Either way the game plays and Esc ends it.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
E2E_SCREEN=17000x1000
. "$(dirname "$0")/e2e_lib.sh"

cc -O2 "$(dirname "$0")/region_mean.c" -o "$E2E_TMP/region_mean" -lX11 || fail "cannot build the reading client"
work=$(game_folder)
# The picture, 4:3 in the middle of the screen: 1333x1000 at x 7833.
strip_shown() { above 0.2 "$("$E2E_TMP/region_mean" 1200 80 7900 905)"; }
logo_shown() { above 0.05 "$("$E2E_TMP/region_mean" 500 220 8250 540)"; }
geometry_is() { xdotool getwindowgeometry "$win" | tr '\n' ' ' | grep -q "Position: $1 (screen: 0) *Geometry: $2"; }
for mode in none openbox; do
  start_x
  if [ "$mode" = none ]; then
    wm=${started_pids[-1]}  # start_x starts the window manager last
    kill "$wm"
    wait_for 10 eval "! alive $wm" || fail "the window manager did not end"
    place=308,0 size=16384x1000
  else
    place=0,0 size=17000x1000
  fi
  start_game "$work"
  wait_for 20 eval 'win=$(window_of "$GAME_PID")' || fail "$mode: no game window"
  wait_until "$mode: window of $size at $place" 10 geometry_is "$place" "$size"
  wait_until "$mode: menu" 15 logo_shown
  xdotool windowfocus "$win"
  xdotool key --clearmodifiers 2
  wait_until "$mode: serving screen" 20 strip_shown
  alive "$GAME_PID" || fail "$mode: the game ended: $(cat "$E2E_TMP/game.log")"
  [ -z "$(boxes_titled Klossbana "$size")" ] || fail "$mode: an error box is shown"
  xdotool key --clearmodifiers Escape
  xdotool key --clearmodifiers Escape
  wait_exit "$GAME_PID" 10
  [ "$exit_status" -eq 0 ] || fail "$mode: exit status $exit_status"
  e2e_cleanup
done
echo "game huge screen e2e: ok"
