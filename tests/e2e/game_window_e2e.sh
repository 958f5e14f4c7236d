#!/usr/bin/env bash
# The real game's window under Xvfb: it carries our icon (_NET_WM_ICON, pixel for pixel the PNG
# of assets/icon) and the program file's name as its class (the menu entry's StartupWMClass);
# while it has the focus a screen locker can still grab pointer and keyboard on the root window;
# control characters typed with Ctrl reach the game (Ctrl+A leaves a game for the menu, Ctrl+[
# in the menu ends the program as Esc does), Ctrl, Alt and the logo key with a digit do nothing;
# the pointer stays in the game's window while it has the focus, and is free once the focus has
# gone.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

start_x
wm=${started_pids[-1]}  # start_x starts the window manager last
work=$(game_folder)
cp "$KLOSS_SOURCE_DIR/assets/levels/bana01.lvl" "$work/"
start_game "$work"
wait_game_window
win=$(game_window)

# Both halves of the class, as X shows them, are the program file's name.
[ "$(xprop -id "$win" WM_CLASS)" = 'WM_CLASS(STRING) = "klossbana", "klossbana"' ] ||
  fail "window class: $(xprop -id "$win" WM_CLASS)"

# The icon as the window manager reads it: width, height, then one ARGB value per pixel.
xprop -id "$win" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^[^=]*= *//; s/, */\n/g' > "$E2E_TMP/icon.window"
# The PNG's pixels in the same form.
{
  echo 48
  echo 48
  convert "$KLOSS_SOURCE_DIR/assets/icon/klossbana-48.png" -depth 8 rgba:- | od -An -v -tu1 |
    awk '{ for (i = 1; i <= NF; i++) v[n++] = $i } END { for (i = 0; i < n; i += 4) printf "%.0f\n", v[i+3] * 16777216 + v[i] * 65536 + v[i+1] * 256 + v[i+2] }'
} > "$E2E_TMP/icon.png"
[ "$(wc -l < "$E2E_TMP/icon.png")" -eq $((2 + 48 * 48)) ] || fail "cannot read the icon's PNG"
cmp -s "$E2E_TMP/icon.window" "$E2E_TMP/icon.png" ||
  fail "the window's icon is not our icon: $(head -c 200 "$E2E_TMP/icon.window")"

wait_until "menu" 15 menu_shown

# A screen locker grabs pointer and keyboard on the root window while the game has the focus.
cc -O2 "$(dirname "$0")/root_grab.c" -o "$E2E_TMP/root_grab" -lX11 || fail "cannot build the grabbing client"
focus_window "$win"
"$E2E_TMP/root_grab" >"$E2E_TMP/grab.log" 2>&1 || fail "the focused game keeps the locker out: $(cat "$E2E_TMP/grab.log")"
# Relative motion (as a mouse makes it) past the edges leaves the pointer on the game's window.
pointer_is() { [ "$(xdotool getmouselocation --shell | head -n 2 | tr '\n' ' ')" = "X=$1 Y=$2 " ]; }
xdotool mousemove 512 384 mousemove_relative -- 3000 3000
wait_until "pointer at the far corner of the window" 5 pointer_is 1023 767
xdotool mousemove_relative -- -3000 -3000
wait_until "pointer at the near corner of the window" 5 pointer_is 0 0

# With a modifier held a digit types nothing: the menu stays, the program runs.
for key in ctrl+9 alt+9 super+9 ctrl+1 alt+Escape alt+Return; do
  game_key "$key"
done
# Watched for two seconds: a started set-up would show its status screen within that.
if wait_for 2 eval '! menu_shown'; then fail "a key with a modifier left the menu"; fi
alive "$GAME_PID" || fail "a digit with a modifier ended the program"
game_key 1
wait_until "serving screen" 20 serving_shown
game_key ctrl+a
wait_until "menu after Ctrl+A" 10 menu_shown
alive "$GAME_PID" || fail "Ctrl+A ended the program"
game_key ctrl+bracketleft
wait_exit "$GAME_PID" 10
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Ctrl+["

# Without a window manager nobody makes the window full screen: it covers the screen by itself.
# Made smaller, it keeps the pointer by barriers while it has the focus, and moved elsewhere the
# barriers go with it: the pointer is kept in the window where it is now, never beside it.
kill "$wm"
wait_for 10 eval "! alive $wm" || fail "the window manager did not end"
start_game "$work"
screen_window() { id=$(window_of "$GAME_PID") && xdotool getwindowgeometry "$id" | grep -q 'Geometry: 1024x768$'; }
wait_until "game window covering the screen" 20 screen_window
win=$(window_of "$GAME_PID")
root=$(xwininfo -root | awk '/Window id/ { print $4 }')
# Without a window manager nothing answers an activation: the focus is set directly.
focus() {
  xdotool windowfocus "$1"
  wait_for 5 sh -c "[ \"\$(xdotool getwindowfocus)\" = $(($1)) ]" || fail "cannot focus window $1"
}
moved_to() { xdotool mousemove 300 300 mousemove_relative -- 2000 2000 && pointer_is "$1" "$2"; }
confined() { moved_to 639 479; }
free() { moved_to 1023 767; }

xdotool windowsize "$win" 640 480
wait_until "640x480 game window" 10 eval 'xdotool getwindowgeometry "$win" | grep -q "Geometry: 640x480$"'
focus "$win"
wait_until "pointer kept in the focused window" 10 confined
"$E2E_TMP/root_grab" >"$E2E_TMP/grab.log" 2>&1 || fail "the focused game keeps the locker out: $(cat "$E2E_TMP/grab.log")"
focus "$root"
wait_until "pointer free once the focus has gone" 10 free
focus "$win"
wait_until "pointer kept again with the focus back" 10 confined
xdotool windowmove "$win" 200 100
wait_until "pointer kept in the moved window" 10 moved_to 839 579
xdotool key --clearmodifiers Escape
wait_exit "$GAME_PID" 10
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status"
echo "game window e2e: ok"
