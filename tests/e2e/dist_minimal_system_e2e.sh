#!/usr/bin/env bash
# The package on a plain desktop: inside a minimal Debian 12 (debootstrap, see dist_lib.sh; Debian 13
# with DEBIAN_RELEASE=trixie, as dist_minimal_system_trixie_e2e.sh runs it) every
# program and library of the package finds all it links; a package missing one of its libraries
# fails with the loader's own message; a new user installs through the installer's dialog; the
# installed game, started as its menu entry says, shows its menu with the shipped levels in the
# bundled font (the file it has open, and the same pixels as the build's game drawing with the
# build machine's Liberation Sans; without the bundled file the system has no stand-in at all).
# Needs root and the package registry; skips (77) without them. The first run makes the system
# (some minutes); later runs reuse it.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"
. "$(dirname "$0")/dist_lib.sh"

dist="$KLOSS_BUILD_DIR/dist"
[ -x "$dist/installer" ] && [ -x "$dist/klossbana" ] || fail "no package in $dist"
make_root
mount_root
fresh_user
copy_package "$ROOT_PACKAGE"

# ---- what the package carries, and what it leaves to the system ----
forbidden=$(ls "$dist/lib" | grep -E '^(ld-linux|libc\.so|libm\.so|libpthread|libdl\.so|librt\.so|libGL|libEGL|libOpenGL|libgbm|libdrm|libvulkan)')
[ -z "$forbidden" ] || fail "the package bundles what belongs to the system: $forbidden"
[ -f "$dist/LiberationSans-Bold.ttf" ] && [ -s "$dist/LiberationSans-Bold-LICENSE.txt" ] || fail "no font with its licence"
[ -f "$dist/plugins/platforms/libqxcb.so" ] && grep -q '^Plugins = plugins' "$dist/qt.conf" || fail "no xcb plugin with qt.conf"

# ldd inside the system: nothing missing, and the bundled libraries come from the package.
elves=$(cd "$dist" && for f in installer klossbana lib/* plugins/*/*; do echo "$f"; done)
missing=$(chroot "$ROOT" sh -c "cd $ROOT_PACKAGE && for f in $(echo $elves); do ldd \"\$f\" | grep 'not found' | sed \"s|^|\$f: |\"; done")
[ -z "$missing" ] || fail "libraries not found inside the minimal system:
$missing"
# (ldd's whole answer first: grep -q stops reading early, and under pipefail ldd's broken pipe
# would fail the check.)
game_links=$(chroot "$ROOT" ldd "$ROOT_PACKAGE/klossbana")
grep -q "libSDL2-2.0.so.0 => $ROOT_PACKAGE/lib/" <<<"$game_links" ||
  fail "the game does not take SDL2 from the package's lib/: $game_links"
installer_links=$(chroot "$ROOT" ldd "$ROOT_PACKAGE/installer")
grep -q "libQt6Core.so.6 => $ROOT_PACKAGE/lib/" <<<"$installer_links" ||
  fail "the installer does not take Qt from the package's lib/: $installer_links"

# A package missing one of its libraries: the loader's own message and status 127, nothing worse.
broken=/tmp/broken-package
for case in "klossbana libSDL2_ttf-2.0.so.0" "installer libQt6Svg.so.6"; do
  set -- $case
  copy_package "$broken"
  rm "$ROOT$broken/lib/$2"
  status=0
  timeout 30 chroot "$ROOT" sh -c "cd $broken && exec ./$1" >"$E2E_TMP/broken.log" 2>&1 || status=$?
  expected="./$1: error while loading shared libraries: $2: cannot open shared object file: No such file or directory"
  [ "$status" -eq 127 ] && [ "$(cat "$E2E_TMP/broken.log")" = "$expected" ] ||
    fail "$1 without $2: status $status, said: $(cat "$E2E_TMP/broken.log")"
  echo "without $2: $(cat "$E2E_TMP/broken.log")"
done
rm -rf "${ROOT:?}$broken"

# ---- installing as a new user ----
start_x
start_as_user installer "cd $ROOT_PACKAGE && exec ./installer"
INSTALLER_PID=$USER_PID
wait_until "install dialog" 60 window_named "$INSTALL_DIALOG"
shot dialog
not_black dialog || fail "the screen is black under the install dialog"
press_in_window "$INSTALL_DIALOG" Return
answer_installer_box "closing message"
wait_exit "$INSTALLER_PID" 30
[ "$exit_status" -eq 0 ] || fail "installer exit status $exit_status"

home="/home/$ROOT_USER"
install_dir="$home/.local/opt/Klossbana"
desktop="$ROOT$home/.local/share/applications/Klossbana-Klossbana.desktop"
[ -f "$desktop" ] || fail "no menu entry"
# Every file the script lists is installed whole, the libraries beside the game.
listed=0
while IFS='|' read -r source dest; do
  cmp -s "$ROOT$ROOT_PACKAGE/$source" "$ROOT$install_dir/$dest" || fail "$source not installed as $dest"
  listed=$((listed + 1))
done < <(sed -n '/^\[Files\]/,$ { /^[0-9]*=/ { s/^[0-9]*=//; p } }' "$dist/Install.inf")
[ -f "$ROOT$install_dir/libSDL2-2.0.so.0" ] || fail "the game's libraries are not installed beside it"
icon=$(sed -n 's/^Icon=//p' "$desktop")
case $icon in
  "$install_dir"/*.png) [ -f "$ROOT$icon" ] || fail "the menu entry's icon $icon is not installed" ;;
  *) fail "the menu entry names no installed PNG icon: '$icon'" ;;
esac

# ---- the installed game, started as the menu entry says: Exec in Path ----
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1)
work_dir=$(sed -n 's/^Path=//p' "$desktop" | head -n 1)
# The entry starts the program by its name in its folder (Path), through sh.
[ "$exec_line" = 'sh -c "exec ./klossbana"' ] || fail "Exec '$exec_line' does not start the game in its folder"
[ "$work_dir" = "$install_dir/" ] || fail "Path '$work_dir' is not the install folder"
[ -d "$ROOT$work_dir" ] || fail "Path '$work_dir' is no folder"
program=./klossbana

menu_shown() { shot "$1" && above 0.05 "$(mean "$1" "$LOGO")" && above 0.01 "$(mean "$1" "$MENU_TEXT")"; }
# open_fonts <pid>: the font files the process has open.
open_fonts() { ls -l "/proc/$1/fd" 2>/dev/null | sed -n 's/.* -> //p' | grep -iE '\.(ttf|otf)$'; }

start_as_user game "cd '$work_dir' && exec '$program'" SDL_AUDIODRIVER=dummy
GAME_PID=$USER_PID
wait_game_window
wait_until "menu of the installed game" 20 menu_shown installed
[ -z "$(game_boxes)" ] || fail "the installed game shows an error box: $(cat "$E2E_TMP/game.log")"
fonts=$(open_fonts "$GAME_PID")
[ "$fonts" = "$ROOT$install_dir/LiberationSans-Bold.ttf" ] || fail "the game draws with '$fonts', not the bundled font"
game_key Escape
wait_exit "$GAME_PID" 20
[ "$exit_status" -eq 0 ] || fail "the installed game ended with status $exit_status after Esc"

# The same menu from the build's game with the shipped levels, drawing with the build machine's
# Liberation Sans Bold: the same pixels.
reference=$(mktemp -d "$E2E_TMP/reference.XXXX")
cp "$KLOSS_BUILD_DIR/game/klossbana" "$KLOSS_SOURCE_DIR"/assets/sounds/*.wav "$KLOSS_SOURCE_DIR"/assets/levels/*.lvl "$reference/"
start_game "$reference"
wait_game_window
wait_until "menu of the build's game" 20 menu_shown reference
case $(open_fonts "$GAME_PID") in
  */LiberationSans-Bold.ttf) ;;
  *) fail "the build's game does not draw with Liberation Sans Bold: $(open_fonts "$GAME_PID")" ;;
esac
[ "$(differ installed reference "$MENU_TEXT")" -eq 0 ] || fail "the installed game's menu text differs from Liberation Sans Bold's"
game_key Escape
wait_exit "$GAME_PID" 20

# Without the bundled font the minimal system has no stand-in: the text cannot come from the system.
as_user "rm '$install_dir/LiberationSans-Bold.ttf'"
start_as_user nofont "cd '$work_dir' && exec '$program'" SDL_AUDIODRIVER=dummy
GAME_PID=$USER_PID
wait_until "error box for the missing font" 20 game_boxes
kill_tree "$GAME_PID"
echo "dist minimal system e2e on $DEBIAN_RELEASE: ok ($listed files installed)"
