#!/usr/bin/env bash
# The real game with bad start-up conditions. Under Xvfb: a missing wave file, no sound device,
# no font at all; each gives one error box, after OK (a key, or a click) the game shows its menu
# and Esc ends it with 0; each box's text is also on standard error. Without any display the game
# says so and ends with status 1 instead of waiting unseen.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

box_count() { game_boxes | wc -l; }
one_box() { [ "$(box_count)" -eq 1 ]; }

# click_ok <box>: clicks the box's button (centred, in its lower part) with the mouse.
click_ok() {
  local x y w h offset
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { print "x=" $4 } /Absolute upper-left Y/ { print "y=" $4 }
                                      /Width:/ { print "w=" $2 } /Height:/ { print "h=" $2 }')"
  for offset in 40 30 50 60 25; do
    xdotool mousemove $((x + w / 2)) $((y + h - offset)) click 1
    wait_for 2 eval "! one_box" && return 0
  done
  fail "the box's button does not take a click"
}

# run_case <label> <audio driver> [file to remove] [fontconfig file] [click]
run_case() {
  local label=$1 driver=$2 missing=${3:-} fonts=${4:-} answer=${5:-key} work box
  work=$(game_folder)
  [ -n "$missing" ] && rm "$work/$missing"
  start_game "$work" SDL_AUDIODRIVER="$driver" ${fonts:+FONTCONFIG_FILE="$fonts"}
  wait_until "error box ($label)" 15 one_box
  grep -q "^klossbana: ." "$E2E_TMP/game.log" || fail "the box's text is not on standard error ($label)"
  box=$(game_boxes)
  if [ "$answer" = click ]; then
    click_ok "$box"
  else
    press_key_in "$box" Return
  fi
  wait_until "menu after the box ($label)" 15 menu_shown
  [ "$(box_count)" -eq 0 ] || fail "a further error box ($label)"
  game_key Escape
  wait_exit "$GAME_PID" 10
  [ "$exit_status" -eq 0 ] || fail "exit status $exit_status ($label)"
  rm -rf "$work"
}

# No display that can be opened (none named, an X display that is not there, a Wayland one that
# is not there): the reason on standard error, whatever box program is installed, and status 1
# at once.
work=$(game_folder)
for setting in "" "DISPLAY=:9999" "WAYLAND_DISPLAY=no-such-display"; do
  status=0
  (cd "$work" && exec env -u DISPLAY -u WAYLAND_DISPLAY $setting SDL_AUDIODRIVER=dummy timeout 10 ./klossbana) \
    > "$E2E_TMP/game.log" 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "without a display (${setting:-none named}): exit status $status"
  grep -q "^klossbana: Display cannot be set up: no display is available" "$E2E_TMP/game.log" ||
    fail "without a display (${setting:-none named}): no reason given: $(cat "$E2E_TMP/game.log")"
done
rm -rf "$work"

start_x
run_case "missing WallHit.wav" dummy WallHit.wav
run_case "missing GameOver.wav" dummy GameOver.wav
run_case "no sound device" no-such-driver
# A system without any font: the box names the face, the menu shows without its texts. The box
# comes while the game window holds the pointer; it must be free to click the box's button.
cat > "$E2E_TMP/no-fonts.conf" <<XML
<?xml version="1.0"?>
<fontconfig><dir>$E2E_TMP/no-fonts</dir><cachedir>$E2E_TMP/font-cache</cachedir></fontconfig>
XML
run_case "no font" dummy "" "$E2E_TMP/no-fonts.conf" click
echo "game errors e2e: ok"
