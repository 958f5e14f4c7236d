#!/usr/bin/env bash
# The real game with bad start-up conditions. Under Xvfb: a missing wave file, and no sound
# device, no font at all; each gives one error box, after OK the game shows its menu and Esc ends it with 0.
# Without any display the game says so and ends with status 1 instead of waiting unseen.
set -euo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
source "$(dirname "$0")/game_e2e_lib.sh"

LOGO=388x168+318+416  # lower part of the menu logo

error_boxes() { xwininfo -root -tree | grep '"Klossbana"' | grep -vc '1024x768+0+0' || true; }

# run_case <label> <audio driver> [file to remove] [fontconfig file]
run_case() {
  local label=$1 driver=$2 missing=${3:-} fonts=${4:-}
  e2e_game_folder
  local work=$GAME_DIR
  [ -n "$missing" ] && rm "$work/$missing"
  cd "$work"
  env SDL_AUDIODRIVER="$driver" ${fonts:+FONTCONFIG_FILE="$fonts"} ./klossbana > "$work/game.log" 2>&1 &
  GAME_PID=$!
  cd - > /dev/null
  wait_for "error box ($label)" 15 '[ "$(error_boxes)" -eq 1 ]'
  xdotool key Return
  wait_for "the menu after the box ($label)" 15 'shot menu && above 0.05 "$(mean menu "$LOGO")"'
  [ "$(error_boxes)" -eq 0 ] || fail "a further error box ($label)"
  xdotool key Escape
  wait_for "the program to end ($label)" 10 '! alive'
  local status=0
  wait "$GAME_PID" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status ($label)"
  rm -rf "$work"
  GAME_PID=
}

e2e_game_folder
status=0
(cd "$GAME_DIR" && exec env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy timeout 30 ./klossbana) \
  > "$GAME_DIR/game.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "without a display: exit status $status"
grep -q "Display cannot be set up" "$GAME_DIR/game.log" || fail "without a display: no message"
rm -rf "$GAME_DIR"

e2e_start_x
run_case "missing WallHit.wav" dummy WallHit.wav
run_case "missing GameOver.wav" dummy GameOver.wav
run_case "no sound device" no-such-driver
# A system without any font: the box names the face, the menu shows without its texts.
cat > "$SHOTS/no-fonts.conf" <<XML
<?xml version="1.0"?>
<fontconfig><dir>$SHOTS/no-fonts</dir><cachedir>$SHOTS/font-cache</cachedir></fontconfig>
XML
run_case "no font" dummy "" "$SHOTS/no-fonts.conf"
echo "game errors e2e: ok"
