#!/usr/bin/env bash
# A 30-bit screen has no 24-bit TrueColor visual, so the game's window gets a 32-bit (ARGB) one:
# under a compositor (picom) its pixels' alpha decides what shows. The whole window must be
# opaque, picture and black bars alike (a 5:4 screen letterboxes the 4:3 picture), through
# Present and the old way; the desktop behind must never show through. picom's own xrender
# backend blends by the window's alpha (its experimental one paints such a window opaque).
# segment_shim.c, preloaded, hides Present for the old way (Xvfb always has it).
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

cc -shared -fPIC -O2 "$(dirname "$0")/segment_shim.c" -o "$E2E_TMP/segment_shim.so" -ldl || fail "cannot build the shim"
through_present() { grep -q 'memfd:klossbana-frame' "/proc/$GAME_PID/maps"; }

E2E_SCREEN=1280x1024
E2E_DEPTH=30
work=$(game_folder)
# At 1280x1024 the picture is 1280x960 from y 32: bars of 32 rows above and below.
TOP_BAR=1280x32+0+0
BOTTOM_BAR=1280x32+0+992
LOGO_PART=484x210+398+520     # game (199,255)..(441,360), in the logo
BESIDE_LOGO=360x540+900+292   # game (450,130)..(630,400), right of the logo: black in the menu
# A compositor shows a window only once it has been drawn in: until then the screen is the
# desktop (Xvfb's grey weave, of mean 0.5), bright in the logo's place too. The menu counts as
# shown where the logo is lit and the screen as a whole is dark.
menu_shown() {
  shot "$1" && above 0.05 "$(mean "$1" "$LOGO_PART")" &&
    below 0.25 "$(convert "$E2E_TMP/$1.png" -colorspace Gray -format "%[fx:mean]" info:)"
}

for name in present old; do
  start_x
  start_picom --backend xrender
  if [ "$name" = old ]; then
    start_game "$work" LD_PRELOAD="$E2E_TMP/segment_shim.so" KLOSS_NO_PRESENT=1
  else
    start_game "$work"
  fi
  wait_game_window
  wait_until "menu, opaque over the desktop ($name)" 15 menu_shown "menu$name"
  if [ "$name" = old ]; then
    ! through_present || fail "old: frames through Present, which the server seems to lack"
  else
    through_present || fail "present: frames not through Present"
  fi
  # Opaque black where nothing is drawn: the bars and the menu's background.
  for region in "$TOP_BAR" "$BOTTOM_BAR" "$BESIDE_LOGO"; do
    m=$(mean "menu$name" "$region")
    below 0.01 "$m" || fail "$name: the desktop shows through the game at $region (mean $m)"
  done
  m=$(convert "$E2E_TMP/menu$name.png" -colorspace Gray -format "%[fx:mean]" info:)
  below 0.1 "$m" || fail "$name: the screen's mean is $m, not the game's dark menu"
  game_key Escape
  wait_exit "$GAME_PID" 10
  [ "$exit_status" -eq 0 ] || fail "$name: exit status $exit_status"
  e2e_cleanup
done
echo "game composited opaque e2e: ok"
