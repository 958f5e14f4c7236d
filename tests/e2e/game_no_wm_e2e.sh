#!/usr/bin/env bash
# The real game on a 1024x768 screen with no window manager, so nobody makes its window full
# screen: it covers the screen by itself, and after a serve the bat is drawn under the pointer
# at two pointer positions with the status strip inside the window. Made smaller and moved
# elsewhere (as a window manager that refuses full screen may leave it), the picture is
# letterboxed into the window and the bat still follows the pointer.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

start_x
wm=${started_pids[-1]}  # start_x starts the window manager last
kill "$wm"
wait_for 10 eval "! alive $wm" || fail "the window manager did not end"

work=$(game_folder)
# One brick in a corner: the served ball flies up and back for seconds before it comes near the bat.
printf '%s\r\n' 100000000000000 000000000000000 000000000000000 000000000000000 000000000000000 000000000000000 000000000000000 > "$work/a.lvl"
covers_screen() { id=$(window_of "$GAME_PID") && xdotool getwindowgeometry "$id" | grep -q 'Geometry: 1024x768$'; }
focus() {
  xdotool windowfocus "$1"
  wait_for 5 sh -c "[ \"\$(xdotool getwindowfocus)\" = $(($1)) ]" || fail "cannot focus window $1"
}

# The picture's place on the screen (PX PY PW PH, e2e_lib's gx/gy): the whole screen at first.
serving_shown() { shot serving && strip_in_picture serving; }
# serve_and_follow <x1> <x2> <y>: serves with the pointer at (x1, y), then moves it to x2; the bat
# is under the pointer each time, and the strip in the window.
serve_and_follow() {
  focus "$win"
  xdotool key --clearmodifiers 1
  wait_until "serving screen" 20 serving_shown
  xdotool mousemove "$1" "$3" click 1
  wait_until "bat under the pointer at x $1 ($(cat "$E2E_TMP/bat.log" 2>/dev/null))" 5 bat_under "$1"
  strip_in_picture bat || fail "status strip not in the window"
  xdotool mousemove "$2" "$3"
  wait_until "bat under the pointer at x $2 ($(cat "$E2E_TMP/bat.log" 2>/dev/null))" 5 bat_under "$2"
  strip_in_picture bat || fail "status strip not in the window"
  xdotool key --clearmodifiers Escape
}

# start_and_wait: starts the game and waits until its window covers the screen; sets win.
start_and_wait() {
  start_game "$work"
  wait_until "game window covering the screen" 20 covers_screen
  win=$(window_of "$GAME_PID")
}
# quit_game: the second Esc (the first left the game for the menu) ends the program.
quit_game() {
  focus "$win"
  xdotool key --clearmodifiers Escape
  wait_exit "$GAME_PID" 10
  [ "$exit_status" -eq 0 ] || fail "exit status $exit_status"
}

start_and_wait
serve_and_follow 300 700 600
quit_game

# A window of 800x450 at (100, 50): the picture is 600x450, 100 pixels in from the window's left.
# A fresh start, so that the ball is served from its resting height again.
start_and_wait
xdotool windowsize "$win" 800 450 windowmove "$win" 100 50
wait_until "800x450 game window" 10 eval 'xdotool getwindowgeometry "$win" | grep -q "Geometry: 800x450$"'
PX=200 PY=50 PW=600 PH=450
serve_and_follow 350 640 420
quit_game
echo "game without window manager e2e: ok"
