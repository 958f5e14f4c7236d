#!/usr/bin/env bash
# The game's picture on the screens people have (1366x768, 1920x1080, 3840x2160; E2E_SIZES), held
# against its own 640x480 picture, shown by the game on a 640x480 screen, scaled outside the game
# by the rule in sharp_reference.c: off the seams between picture pixels every screen pixel is its
# picture pixel exactly (text as crisp as in the picture), on a seam the blend of the two. Checked
# for the menu and for a level being served, the pointer at the same place of the picture.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

E2E_SIZES=${E2E_SIZES:-1366x768 1920x1080 3840x2160}
# A seam's blend is worked out in 1/256 steps, rounded down twice; a 16-bit screen keeps 5 or 6
# bits a channel, so there it may land one step further.
slack=3
[ "$E2E_DEPTH" = 16 ] && slack=12

cc -O2 "$(dirname "$0")/sharp_reference.c" -o "$E2E_TMP/sharp_reference" -lm || fail "cannot build the reference scaler"
work=$(game_folder)
cp "$KLOSS_SOURCE_DIR/assets/levels/bana01.lvl" "$work/"

# ppm <name>: a screenshot as $E2E_TMP/<name>.ppm.
ppm() { import -window root -depth 8 "$E2E_TMP/$1.ppm" 2>/dev/null; }
# region_mean <name> <WxH+X+Y>: average brightness of a region of a PPM screenshot.
region_mean() { convert "$E2E_TMP/$1.ppm" -crop "$2" +repage -colorspace Gray -format "%[fx:mean]" info:; }
# still <name>: two screenshots in a row the same (the picture has settled), kept as <name>.ppm.
still() { ppm "$1.a" && ppm "$1" && cmp -s "$E2E_TMP/$1.a.ppm" "$E2E_TMP/$1.ppm"; }
# held <picture> <screen>: the screenshot as the reference scales the picture.
held() { still "$2" && "$E2E_TMP/sharp_reference" "$E2E_TMP/$1.ppm" "$E2E_TMP/$2.ppm" "$slack" >"$E2E_TMP/$2.log" 2>&1; }

# run_at <WxH> <check>: the game on a screen of that size; <check> menu|serving is polled for the
# menu, then for the serving screen of the first level, the pointer resting on picture point
# (320, 300). Each check gets the screen's name, e.g. menu_1920x1080.
run_at() {
  local size=$1 check=$2 w h
  E2E_SCREEN=$size
  w=${size%x*} h=${size#*x}
  start_x
  start_game "$work"
  wait_game_window
  # Picture point (320, 300) on this screen: the 4:3 area centred, 640 picture pixels across.
  local vw=$w vh=$((w * 3 / 4))
  if [ $((w * 3)) -gt $((h * 4)) ]; then vh=$h vw=$((h * 4 / 3)); fi
  xdotool mousemove $(((w - vw) / 2 + 320 * vw / 640)) $(((h - vh) / 2 + 300 * vh / 480))
  wait_until "menu at $size ($check)" 30 "$check" menu "$size"
  game_key 1
  wait_until "serving screen at $size ($check)" 40 "$check" serving "$size"
  game_key Escape
  game_key Escape
  wait_exit "$GAME_PID" 20
  [ "$exit_status" -eq 0 ] || fail "exit status $exit_status at $size"
  e2e_cleanup
}

# The picture itself: the game on a 640x480 screen shows it one to one.
picture_shown() {
  still "$1" || return 1
  case $1 in
    menu) above 0.05 "$(region_mean menu 242x105+199+260)" && below 0.01 "$(region_mean menu 640x50+0+430)" ;;
    serving) above 0.2 "$(region_mean serving 640x50+0+430)" ;;
  esac
}
run_at 640x480 picture_shown

# The same pictures scaled by the game on the larger screens.
scaled_shown() { held "$1" "$1_$2"; }
for size in $E2E_SIZES; do
  run_at "$size" scaled_shown
  for what in menu serving; do echo "$what: $(cat "$E2E_TMP/${what}_$size.log")"; done
done
echo "game sharp scale e2e: ok"
