#!/usr/bin/env bash
# The real game under Xvfb (1024x768, openbox): menu, '1' sets up the first of two level files,
# a click serves, the mouse steers, Esc returns to the menu and a second Esc ends the program.
# Every wait polls a condition against a deadline; keys go to the focused game window.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

start_x
work=$(game_folder)
printf '%s\r\n' 000000000000000 011111111111110 002222222222200 000000000000000 000000000000000 000000000000000 000000000000000 > "$work/a.lvl"
printf '%s\r\n' 333000000000333 000000000000000 000000000000000 000000000000000 000000000000000 000000000000000 000000000000000 > "$work/b.lvl"
start_game "$work"
wait_game_window

strip_is_grey() { above 0.2 "$(mean "$1" "$STRIP")"; }
status_shown() { shot status && below 0.05 "$(mean status "$LOGO")" && below 0.01 "$(mean status "$STRIP")"; }
serving_shown() { shot serving && strip_is_grey serving; }
# While the mouse rests, only a moving ball changes the field between two frames.
ball_moves() { shot play1 && shot play2 && [ "$(differ play1 play2 "$FIELD")" -gt 0 ]; }

wait_until "menu" 15 menu_shown menu
[ -z "$(game_boxes)" ] || fail "an error box is shown"

game_key 1
wait_until "status screen of the set-up" 10 status_shown
wait_until "serving screen" 20 serving_shown
above 0.02 "$(mean serving "$BRICKS")" || fail "no bricks on the serving screen"
[ -z "$(game_boxes)" ] || fail "an error box is shown"

xdotool mousemove 512 600
xdotool click 1
xdotool mousemove 560 600 mousemove 470 600 mousemove 512 600
wait_until "ball in play" 10 ball_moves
# Esc at once, before the ball can come back down past the resting bat and be lost.
game_key Escape
strip_is_grey play2 || fail "no status strip while playing"
above 0.02 "$(mean play2 "$BRICKS")" || fail "no bricks while playing"
wait_until "menu after Esc" 10 menu_shown back
alive "$GAME_PID" || fail "the first Esc ended the program"
game_key Escape
wait_exit "$GAME_PID" 10
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status"
echo "game play e2e: ok"
