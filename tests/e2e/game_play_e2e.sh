#!/usr/bin/env bash
# The real game under Xvfb (1024x768, openbox): menu, '1' sets up the first of two level files,
# a click serves, the mouse steers, Esc returns to the menu and a second Esc ends the program.
# Every wait polls a condition against a deadline.
set -euo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
source "$(dirname "$0")/game_e2e_lib.sh"

e2e_start_x
e2e_game_folder
work=$GAME_DIR
printf '%s\r\n' 000000000000000 011111111111110 002222222222200 000000000000000 000000000000000 000000000000000 000000000000000 > "$work/a.lvl"
printf '%s\r\n' 333000000000333 000000000000000 000000000000000 000000000000000 000000000000000 000000000000000 000000000000000 > "$work/b.lvl"
e2e_start_game "$work"

# Screen regions of the 640x480 picture scaled by 1.6 to 1024x768.
STRIP=1024x80+0+688      # status strip, game y 430..479
BRICKS=1024x224+0+24     # brick grid, game y 15..154
LOGO=388x168+318+416     # lower part of the menu logo, game (199,260)..(441,365), clear of status texts
FIELD=1024x384+0+256     # between the grid and the bat, game y 160..399

strip_is_grey() { above 0.2 "$(mean "$1" "$STRIP")"; }
menu_shown() { above 0.05 "$(mean "$1" "$LOGO")" && below 0.01 "$(mean "$1" "$STRIP")"; }

wait_for "the menu" 15 'shot menu && menu_shown menu'
no_error_box

xdotool key 1
wait_for "a status screen of the set-up" 10 'shot status && below 0.05 "$(mean status "$LOGO")" && below 0.01 "$(mean status "$STRIP")"'
wait_for "the serving screen" 20 'shot serving && strip_is_grey serving'
above 0.02 "$(mean serving "$BRICKS")" || fail "no bricks on the serving screen"
no_error_box

xdotool mousemove 512 600
xdotool click 1
xdotool mousemove 560 600 mousemove 470 600 mousemove 512 600
# While the mouse rests, only a moving ball changes the field between two frames.
wait_for "the ball in play" 10 'shot play1 && shot play2 && [ "$(differ play1 play2 "$FIELD")" -gt 0 ]'
strip_is_grey play2 || fail "no status strip while playing"
above 0.02 "$(mean play2 "$BRICKS")" || fail "no bricks while playing"

xdotool key Escape
wait_for "the menu after Esc" 10 'shot back && menu_shown back'
alive || fail "the first Esc ended the program"
xdotool key Escape
wait_for "the program to end" 10 '! alive'
wait "$GAME_PID" && status=0 || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "game play e2e: ok"
