#!/usr/bin/env bash
# SDL's Wayland driver on a real compositor: Weston, its x11 backend nested full screen in the
# test's Xvfb (the screen shows what Weston puts out; xdotool's keys and pointer reach Weston
# through its X window and go on to the focused Wayland client). With SDL_VIDEODRIVER=wayland
# the menu is shown with no error, the bat follows the pointer, '2' starts a random level, Esc
# ends the game with 0, and SIGTERM ends it within a second, also once Weston has stopped
# repainting (its idle blank: no frame callbacks come any more). Every repaint shows a new frame,
# with Weston's presentation feedback and without it (hidden by presentation_hide_shim.c), and
# with it a pointer move reaches the screen clearly sooner: within a repaint period (median).
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

if ! command -v weston >/dev/null || ! ls /usr/lib/*/libweston-*/x11-backend.so >/dev/null 2>&1; then
  echo "SKIP: no weston with its x11 backend (Debian's weston package)"
  exit 77
fi

build_blank_watch
cc -shared -fPIC -O2 "$(dirname "$0")/presentation_hide_shim.c" -o "$E2E_TMP/presentation_hide_shim.so" ||
  fail "cannot build the shim"

now_ns() { date +%s%N; }
# terminate_game: SIGTERM to the game, which must end; its time in ms in $took.
terminate_game() {
  local stamp
  stamp=$(now_ns)
  kill -TERM "$GAME_PID"
  wait_exit "$GAME_PID" 5
  took=$((($(now_ns) - stamp) / 1000000))
}
weston_window() { xwininfo -root -tree 2>/dev/null | awk '/"Weston Compositor - screen0"/ && !n++ { print $1 }' | grep .; }
# frames_on_screen <name>: Weston's frames a second, from Damage on its output window (another X
# client, blank_watch.c), while XTest sweeps the pointer along the bat's row for 4 s.
frames_on_screen() {
  "$E2E_TMP/blank_watch" "$(weston_window)" 4 672 100 900 >"$E2E_TMP/$1.txt" || fail "the watcher failed ($1)"
  sed -n 's/^frames_per_s=//p' "$E2E_TMP/$1.txt"
}

# The screen as Weston's output window shows it (it covers the screen). Weston's own desktop is
# bright all over: the menu has its logo and black beside it.
MARGIN=250x300+20+300  # left of the logo, game (12,187)..(168,375)
menu_shown() { shot menu && above 0.05 "$(mean menu "$LOGO")" && below 0.02 "$(mean menu "$MARGIN")"; }
serving_shown() { shot serve && above 0.05 "$(mean serve "$BRICKS")" && above 0.05 "$(mean serve "$STRIP")"; }
# bat_near <screen x>: the bat's row (game y 415..429) is brighter around x than on the far side.
bat_at() {
  local x=$1 other
  other=$((x < 512 ? x + 500 : x - 500))
  shot bat && above "$(mean bat "100x12+$((other - 50))+668")" "$(mean bat "100x12+$((x - 50))+668")"
}
# point <x> <y>: Weston's x11 backend moves its pointer by the X pointer's steps, not to its
# place: the top left corner, where both stop, brings them together first.
point() { xdotool mousemove 0 0 && sleep 0.2 && xdotool mousemove "$1" "$2"; }

# start_weston <idle seconds>: Weston full screen on the Xvfb, its socket in the private runtime
# folder; sets WESTON_PID and WAYLAND_SOCKET_NAME.
start_weston() {
  WAYLAND_SOCKET_NAME="kloss-wayland-$1"
  # Sized as the screen too: full screen alone leaves Weston's shell its first size (1024x600).
  weston --backend=x11-backend.so --fullscreen --width="${E2E_SCREEN%x*}" --height="${E2E_SCREEN#*x}" \
    --socket="$WAYLAND_SOCKET_NAME" --idle-time="$1" \
    >"$E2E_TMP/weston.log" 2>&1 &
  WESTON_PID=$!
  started_pids+=($WESTON_PID)
  wait_until "Weston's socket" 30 test -S "$XDG_RUNTIME_DIR/$WAYLAND_SOCKET_NAME"
  wait_until "Weston's output window" 30 weston_window
}

# start_wayland_game [env assignments...]
start_wayland_game() {
  start_game "$(game_folder)" SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY="$WAYLAND_SOCKET_NAME" "$@"
  wait_until "menu on Weston" 20 menu_shown
  ! grep -q "Display cannot be set up" "$E2E_TMP/game.log" || fail "no display: $(cat "$E2E_TMP/game.log")"
  alive "$GAME_PID" || fail "the game ended: $(cat "$E2E_TMP/game.log")"
}

start_x
start_weston 0
# The pace of Weston's repaints, as a client that draws at each frame callback gets them.
WAYLAND_DISPLAY="$WAYLAND_SOCKET_NAME" weston-simple-shm >"$E2E_TMP/simple-shm.log" 2>&1 &
reference=$!
started_pids+=($reference)
sleep 1  # its window mapped and animating
reference_fps=$(frames_on_screen reference)
kill "$reference"
wait "$reference" 2>/dev/null
start_wayland_game
cp "$E2E_TMP/menu.png" "$E2E_TMP/first_menu.png"
xdotool windowfocus "$(weston_window)"
xdotool key 2
wait_until "random level's serve screen" 20 serving_shown
point 800 500
wait_until "bat under the pointer at the right" 5 bat_at 800
point 200 500
wait_until "bat under the pointer at the left" 5 bat_at 200
# The bat follows the sweep: every repaint has a new frame, as many as the reference client got
# (within 3 %; a busy machine may spoil one watch, so there is a second).
point 100 672
game_fps=$(frames_on_screen serving)
short_of_reference() { ! above "$(awk -v r="$reference_fps" 'BEGIN { print r * 0.97 }')" "$game_fps"; }
short_of_reference && game_fps=$(frames_on_screen serving)
short_of_reference && fail "the game's frames on screen: $game_fps a second, for a client drawing at each frame callback: $reference_fps"
echo "frames on screen: the game $game_fps a second, a client drawing at each frame callback $reference_fps"
echo "pointer to screen: $(grep latency_ "$E2E_TMP/serving.txt" | tr '\n' ' ')"
# Weston tells when each frame reached the screen, so each tick runs just before the repaint that
# shows its frame: a move waits half a repaint for the tick on the median, and then a few ms.
# Ticks run at the frame callbacks instead, it would wait for the repaint after (1.5 periods).
repaint_us=$(awk -v r="$reference_fps" 'BEGIN { printf "%d", 1e6 / r }')
median_us=$(sed -n 's/^screen_latency_median_us=//p' "$E2E_TMP/serving.txt")
[ "${median_us:-999999}" -le "$repaint_us" ] ||
  fail "a pointer move reached the screen in $median_us µs (median), more than Weston's repaint period of $repaint_us µs"
xdotool key Escape  # out of the game, back to the menu
wait_until "menu after Esc" 10 menu_shown
# The first menu again: a buffer that missed some frame's areas would show old bricks or the
# bat. (A tenth's leeway: Weston's fade-in may not have quite ended at the first.)
same_menu() {
  shot menu && [ "$(compare -fuzz 10% -metric AE "$E2E_TMP/menu.png" "$E2E_TMP/first_menu.png" null: 2>&1)" = 0 ]
}
wait_until "the same menu picture after a level" 5 same_menu
xdotool key Escape
wait_exit "$GAME_PID" 10
[ "$exit_status" -eq 0 ] || fail "Esc: exit status $exit_status ($(cat "$E2E_TMP/game.log"))"
echo "menu, bat, random level and Esc on Weston: ok"

# Without presentation feedback (the global hidden from the game) the frame callbacks pace the
# ticks: still a frame per repaint, but each tick runs after the repaint before the one that
# shows it, and the pointer's moves take that much longer to reach the screen.
start_wayland_game LD_PRELOAD="$E2E_TMP/presentation_hide_shim.so"
xdotool windowfocus "$(weston_window)"
xdotool key 2
wait_until "random level's serve screen without feedback" 20 serving_shown
point 100 672
game_fps=$(frames_on_screen callbacks)
short_of_reference && game_fps=$(frames_on_screen callbacks)
short_of_reference && fail "without feedback, the game's frames on screen: $game_fps a second, for a client drawing at each frame callback: $reference_fps"
callback_median_us=$(sed -n 's/^screen_latency_median_us=//p' "$E2E_TMP/callbacks.txt")
echo "without feedback: frames on screen $game_fps a second; pointer to screen: $(grep latency_ "$E2E_TMP/callbacks.txt" | tr '\n' ' ')"
[ $((median_us * 4)) -le $((callback_median_us * 3)) ] ||
  fail "paced by presentation feedback, a pointer move reached the screen in $median_us µs (median), not clearly sooner than in $callback_median_us µs by the frame callbacks"
echo "pointer to screen (median): $median_us µs paced by presentation feedback, $callback_median_us µs by the frame callbacks"
terminate_game
[ "$took" -le 1000 ] || fail "SIGTERM without feedback ended the game after $took ms (at most 1000)"

start_wayland_game
terminate_game
[ "$took" -le 1000 ] || fail "SIGTERM ended the game after $took ms (at most 1000)"
echo "SIGTERM on Weston: ended after $took ms (status $exit_status)"

# Weston goes idle after a second without input, and then repaints nothing: the game's frames
# get no frame callbacks. It must neither hang nor spin, and still end at once.
kill "$WESTON_PID"
wait "$WESTON_PID" 2>/dev/null
start_weston 1
# SDL keeps a screen saver off (an idle inhibitor on the surface) unless told otherwise.
start_wayland_game SDL_VIDEO_ALLOW_SCREENSAVER=1
# Weston lays its idle curtain over the screen and then stops repainting; the menu's black
# margin left of the logo shows the curtain.
wait_until "Weston's idle curtain" 15 sh -c "import -window root '$E2E_TMP/idle.png' 2>/dev/null &&
  [ \"\$(convert '$E2E_TMP/idle.png' -crop $MARGIN -colorspace Gray -format '%[fx:mean > 0.05]' info:)\" = 1 ]"
sleep 1  # the curtain's fade has ended: no repaint, no frame callback from now on
ticks_before=$(awk '{ print $14 + $15 }' "/proc/$GAME_PID/stat")
sleep 2
ticks_after=$(awk '{ print $14 + $15 }' "/proc/$GAME_PID/stat")
cpu=$((ticks_after - ticks_before))
[ "$cpu" -le 50 ] || fail "the game spins while Weston repaints nothing: $cpu of 200 clock ticks in 2 s"
terminate_game
[ "$took" -le 1000 ] || fail "SIGTERM with no frame callbacks ended the game after $took ms (at most 1000)"
echo "SIGTERM without frame callbacks: ended after $took ms, $cpu clock ticks of CPU in 2 s"
echo "game wayland e2e: ok"
