#!/usr/bin/env bash
# Compositors start, stop and crash while the game runs: picom killed outright (its windows
# unredirected by the server while frames are out), started again (the window redirected),
# stopped cleanly, started unredirecting the full-screen window itself. After each change the
# picture keeps following the pointer; Esc still leads back to the menu and ends the game, and
# in a second game SIGTERM ends it within a second, picom gone meanwhile.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"
command -v picom >/dev/null || { echo "SKIP: no picom"; exit 77; }

BAT_BAND=1024x40+0+652  # game y 407..432, the bat's row and the ball on it
# bat_moved <from shot>: a new screenshot whose bat band differs from the earlier one.
bat_moved() { shot now && [ "$(differ "$1" now "$BAT_BAND")" -gt 200 ]; }
# follows <what>: the bat follows the pointer from one side to the other and back.
follows() {
  local x
  for x in 150 870 300; do
    shot before
    xdotool mousemove "$x" 600
    wait_until "the bat following the pointer to x $x ($1)" 10 bat_moved before
  done
  alive "$GAME_PID" || fail "the game ended ($1)"
}
stop_picom() {
  kill "-$1" "$PICOM_PID"
  wait "$PICOM_PID" 2>/dev/null
  wait_until "the compositing selection free ($2)" 10 eval '! compositor_owner'
}

E2E_XVFB_ARGS="-fakescreenfps 60" start_x
start_picom
start_game "$(game_folder)"
wait_game_window
game_key 2
wait_until "serving screen" 30 serving_shown
follows "under picom"
stop_picom KILL "picom killed"
follows "picom killed"
start_picom
follows "picom started again"
stop_picom TERM "picom stopped"
follows "picom stopped"
start_picom --experimental-backends --backend xrender --vsync --unredir-if-possible
follows "picom unredirecting the full-screen window"
stop_picom KILL "picom killed again"
start_picom
follows "picom started once more"
game_key Escape
wait_until "menu after Esc" 10 eval 'shot menu && below 0.01 "$(mean menu "$STRIP")"'
game_key Escape
wait_exit "$GAME_PID" 10
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Esc"

start_game "$(game_folder)"
wait_game_window
game_key 2
wait_until "serving screen (second game)" 30 serving_shown
stop_picom KILL "picom killed in the second game"
follows "picom killed in the second game"
start_picom
xdotool mousemove 500 600
kill -TERM "$GAME_PID"
wait_exit "$GAME_PID" 1
echo "game compositor restart e2e: ok"
