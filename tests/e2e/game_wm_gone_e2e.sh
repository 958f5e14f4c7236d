#!/usr/bin/env bash
# The window manager goes while the game shows its menu (the keyboard focus then follows the
# pointer), or leaves the focus with nobody, or is replaced by another: the game still counts
# as the active window, '2' sets up a random level whose serving screen is shown, and Esc
# returns to the menu.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

cc -O2 "$(dirname "$0")/focus_none.c" -o "$E2E_TMP/focus_none" -lX11 || fail "cannot build the focusing client"
work=$(game_folder)
focus_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

for case in pointer-root nobody replaced; do
  start_x
  wm=${started_pids[-1]}  # start_x starts the window manager last
  start_game "$work"
  wait_game_window
  win=$(game_window)
  focus_window "$win"
  wait_until "$case: menu" 15 menu_shown menu
  xdotool mousemove 512 384
  if [ "$case" = replaced ]; then
    openbox --replace >"$E2E_TMP/openbox2.log" 2>&1 &
    started_pids+=($!)
  else
    kill "$wm"
  fi
  wait_for 10 eval "! alive $wm" || fail "$case: the window manager did not end"
  echo "$case: focus after the window manager: $(xdpyinfo | grep '^focus:')"
  if [ "$case" = nobody ]; then
    "$E2E_TMP/focus_none"
    # Nobody holds the focus and no window manager will give it: the game takes it.
    wait_until "$case: the game taking the focus" 5 focus_is "$win"
  fi
  # Typed where the focus is, without focusing anything first.
  xdotool key --clearmodifiers 2
  wait_until "$case: serving screen of a random level" 20 serving_shown
  xdotool key --clearmodifiers Escape
  wait_until "$case: menu after Esc" 10 menu_shown back
  alive "$GAME_PID" || fail "$case: Esc in play ended the program"
  xdotool key --clearmodifiers Escape
  wait_exit "$GAME_PID" 10
  [ "$exit_status" -eq 0 ] || fail "$case: exit status $exit_status"
  e2e_cleanup
done
echo "game window manager gone e2e: ok"
