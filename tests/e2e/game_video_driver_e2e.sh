#!/usr/bin/env bash
# A Wayland session's setting SDL_VIDEODRIVER=wayland where no Wayland display can be reached,
# but an X display is there (Xvfb): the game tries SDL's other drivers, shows its menu full
# screen with no error box, and Esc ends it with 0. A list naming only drivers that cannot
# start ("wayland,kmsdrm") falls back the same way.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

start_x
export XDG_RUNTIME_DIR="$E2E_TMP/run"  # an empty runtime folder: no Wayland socket in it
mkdir -m 700 "$XDG_RUNTIME_DIR"
for asked in wayland "wayland,kmsdrm"; do
  start_game "$(game_folder)" SDL_VIDEODRIVER="$asked" WAYLAND_DISPLAY=wayland-0
  wait_game_window
  wait_until "menu ($asked)" 15 menu_shown
  [ -z "$(game_boxes)" ] || fail "an error box is shown ($asked): $(cat "$E2E_TMP/game.log")"
  game_key Escape
  wait_exit "$GAME_PID" 10
  [ "$exit_status" -eq 0 ] || fail "exit status $exit_status ($asked)"
done
echo "game video driver e2e: ok"
