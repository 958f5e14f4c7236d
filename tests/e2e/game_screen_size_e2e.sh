#!/usr/bin/env bash
# The screen changes size (RandR, as a docked laptop or a projector does) while a level is served,
# under openbox and with no window manager: within a second the window covers the new screen,
# the picture is letterboxed into it with the status strip on screen, and the bat follows the
# pointer across the new width. Several changes in a row, one during a level's set-up and a
# screen smaller than 640x480 included; frames through Present, and the old way on a server
# without shared memory. Xephyr, nested in Xvfb, offers the sizes.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
E2E_SCREEN=1920x1200
. "$(dirname "$0")/e2e_lib.sh"

command -v Xephyr >/dev/null && command -v xrandr >/dev/null || { echo "SKIP: no Xephyr or xrandr"; exit 77; }
start_x

# nested_x [options]: an Xephyr with RandR in the Xvfb, 1280x1024 to start with; DISPLAY becomes its.
nested_x() {
  : >"$E2E_TMP/nested"
  Xephyr -displayfd 6 -screen 1280x1024 -resizeable -nolisten tcp "$@" 6>"$E2E_TMP/nested" >"$E2E_TMP/xephyr.log" 2>&1 &
  started_pids+=($!)
  wait_for 30 grep -q . "$E2E_TMP/nested" || fail "no Xephyr: $(cat "$E2E_TMP/xephyr.log")"
  export DISPLAY=":$(head -n 1 "$E2E_TMP/nested")"
  wait_for 30 xdpyinfo || fail "Xephyr does not answer"
}

# The picture's place on the screen: the 640x480 picture letterboxed into W x H.
fit() {
  SW=$1 SH=$2
  if [ $((SW * 3)) -le $((SH * 4)) ]; then PW=$SW PH=$((SW * 3 / 4)); else PH=$SH PW=$((SH * 4 / 3)); fi
  PX=$(((SW - PW) / 2)) PY=$(((SH - PH) / 2))
}
serving_shown() { shot serving && strip_in_picture serving; }
covers() { xdotool getwindowgeometry "$win" 2>/dev/null | grep -q "Position: 0,0 .*" &&
  xdotool getwindowgeometry "$win" | grep -q "Geometry: ${1}x$2\$"; }
# now_ms: the wall clock in ms, for the one deadline a window manager's or the game's answer has.
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# resize_to <w> <h>: the screen changes size; the window covers it within a second.
resize_to() {
  local start took
  start=$(now_ms)
  xrandr -s "${1}x$2" || fail "xrandr cannot set ${1}x$2"
  until covers "$1" "$2"; do
    [ $(($(now_ms) - start)) -gt 3000 ] && fail "$mode: window not covering the ${1}x$2 screen: $(xdotool getwindowgeometry "$win")"
    sleep 0.02
  done
  took=$(($(now_ms) - start))
  echo "$mode: ${1}x$2 covered after $took ms"
  [ "$took" -le 1000 ] || fail "$mode: ${1}x$2 covered only after $took ms"
  fit "$1" "$2"
}

# follows: the picture is on the new screen with its strip, and the bat goes where the pointer
# goes, near both ends of the new width.
follows() {
  local y x
  y=$(gy 400)
  wait_until "$mode: status strip on the ${SW}x$SH screen" 5 serving_shown
  for x in $(gx 60) $(gx 580) $(gx 320); do
    xdotool mousemove "$x" "$y"
    wait_until "$mode: bat under the pointer at x $x on ${SW}x$SH ($(cat "$E2E_TMP/bat.log" 2>/dev/null))" 5 bat_under "$x"
  done
  strip_in_picture bat || fail "$mode: status strip not on the ${SW}x$SH screen"
  alive "$GAME_PID" || fail "$mode: the game ended"
}

work=$(game_folder)
for mode in openbox none none-without-shm; do
  if [ "$mode" = none-without-shm ]; then nested_x -extension MIT-SHM; else nested_x; fi
  if [ "$mode" = openbox ]; then
    openbox >"$E2E_TMP/nested_openbox.log" 2>&1 &
    started_pids+=($!)
    wait_for 30 wm_ready $! || fail "no openbox in Xephyr"
  fi
  start_game "$work"
  wait_for 20 eval 'win=$(window_of "$GAME_PID")' || fail "$mode: no game window"
  fit 1280 1024
  wait_until "$mode: window covering 1280x1024" 20 covers 1280 1024
  xdotool windowfocus "$win"
  xdotool key --clearmodifiers 2
  # A change while the level is set up (its status screens last seconds).
  resize_to 1024 768
  wait_until "$mode: serving screen after a change during the set-up" 20 serving_shown
  if grep -q "memfd:klossbana-frame" "/proc/$GAME_PID/maps"; then
    [ "$mode" != none-without-shm ] || fail "$mode: frames through Present on a server without shared memory"
  else
    [ "$mode" = none-without-shm ] || fail "$mode: frames the old way, not through Present"
  fi
  follows
  resize_to 1600 1200
  follows
  # Several in a row, without waiting between them.
  xrandr -s 800x600 && xrandr -s 1280x960 && xrandr -s 1152x864 || fail "xrandr refused a size"
  resize_to 1024 768
  follows
  # Smaller than the game's own 640x480, and of another shape.
  resize_to 640 400
  follows
  resize_to 1280 1024
  follows
  [ "$(ipcs -m -p | awk -v p="$GAME_PID" '$3 == p' | wc -l)" -eq 0 ] || fail "$mode: the game keeps SysV segments"
  xdotool windowfocus "$win"
  xdotool key --clearmodifiers Escape
  xdotool key --clearmodifiers Escape
  wait_exit "$GAME_PID" 10
  [ "$exit_status" -eq 0 ] || fail "$mode: exit status $exit_status"
  kill "${started_pids[@]:2}" 2>/dev/null
  wait "${started_pids[@]:2}" 2>/dev/null
  started_pids=("${started_pids[@]:0:2}")
  export DISPLAY=":$(head -n 1 "$E2E_TMP/display")"
done
echo "game screen size e2e: ok"
