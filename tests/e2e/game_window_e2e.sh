#!/usr/bin/env bash
# The real game's window under Xvfb: it carries our icon (_NET_WM_ICON, pixel for pixel the PNG
# of assets/icon); control characters typed with Ctrl reach the game (Ctrl+A leaves a game for
# the menu, Ctrl+[ in the menu ends the program as Esc does); the pointer stays in the game's
# window while it has the focus, and is free once the focus has gone.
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

menu_shown() { shot menu && above 0.05 "$(mean menu "$LOGO")" && below 0.01 "$(mean menu "$STRIP")"; }
serving_shown() { shot serving && above 0.2 "$(mean serving "$STRIP")"; }

wait_until "menu" 15 menu_shown
game_key 1
wait_until "serving screen" 20 serving_shown
game_key ctrl+a
wait_until "menu after Ctrl+A" 10 menu_shown
alive "$GAME_PID" || fail "Ctrl+A ended the program"
game_key ctrl+bracketleft
wait_exit "$GAME_PID" 10
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status after Ctrl+["

# Without a window manager the full-screen window keeps its first size, 640x480 in the middle of
# the 1024x768 screen: the rest of the screen stands for a second monitor.
kill "$wm"
wait_for 10 eval "! alive $wm" || fail "the window manager did not end"
start_game "$work"
small_window() { id=$(window_of "$GAME_PID") && xdotool getwindowgeometry "$id" | grep -q 'Geometry: 640x480$'; }
wait_until "640x480 game window" 20 small_window
win=$(window_of "$GAME_PID")
eval "$(xdotool getwindowgeometry --shell "$win")"  # X, Y
pointer_at() { xdotool mousemove "$1" "$2" && [ "$(xdotool getmouselocation --shell | head -n 2 | tr '\n' ' ')" = "X=$3 Y=$4 " ]; }
confined() { pointer_at 1000 760 $((X + 639)) $((Y + 479)) && pointer_at 5 5 "$X" "$Y"; }
free() { pointer_at 1000 760 1000 760; }
root=$(xwininfo -root | awk '/Window id/ { print $4 }')
# Without a window manager nothing answers an activation: the focus is set directly.
focus() {
  xdotool windowfocus "$1"
  wait_for 5 sh -c "[ \"\$(xdotool getwindowfocus)\" = $(($1)) ]" || fail "cannot focus window $1"
}

focus "$win"
wait_until "pointer kept in the focused window" 10 confined
focus "$root"
wait_until "pointer free once the focus has gone" 10 free
focus "$win"
wait_until "pointer kept again with the focus back" 10 confined
xdotool key --clearmodifiers Escape
wait_exit "$GAME_PID" 10
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status"
echo "game window e2e: ok"
