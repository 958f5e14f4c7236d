#!/usr/bin/env bash
# The whole installation as a user sees it: the packaged installer under X with
# a window manager and a fresh home folder; Enter on the dialog and on the closing
# message; then the installed game started the way its menu entry says.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

start_with_package

start_installer
wait_until "install dialog" 30 window_named "$INSTALL_DIALOG"
shot dialog
not_black dialog || fail "the screen is black under the install dialog"
press_in_window "$INSTALL_DIALOG" Return

# The closing message is the other window titled with the program's name.
answer_installer_box "closing message after the installation"
wait_exit "$INSTALLER_PID" 30
[ "$exit_status" -eq 0 ] || fail "installer exit status $exit_status, expected 0 ($(cat "$E2E_TMP/installer.log"))"

install_dir="$HOME/.local/opt/Klossbana"
menu_dir="$HOME/.local/share/applications/Klossbana"
[ -x "$install_dir/klossbana" ] || fail "the game is not in $install_dir or not executable"
for f in "$dist"/*.lvl "$dist"/*.wav; do
  [ -e "$f" ] || continue
  cmp -s "$f" "$install_dir/$(basename "$f")" || fail "$(basename "$f") not installed whole"
done
ls "$install_dir"/*.wav >/dev/null 2>&1 || fail "no wave files installed"
cmp -s "$dist/klossbana" "$install_dir/klossbana" || fail "the game program differs from the package's"

lnk="$menu_dir/Klossbana.lnk"
[ -f "$lnk" ] || fail "no shortcut $lnk"
lnkinfo "$lnk" >"$E2E_TMP/lnkinfo.txt" 2>&1 || fail "lnkinfo cannot read the shortcut: $(cat "$E2E_TMP/lnkinfo.txt")"
grep -q "$install_dir/klossbana" "$E2E_TMP/lnkinfo.txt" || fail "the shortcut does not point at the game: $(cat "$E2E_TMP/lnkinfo.txt")"

desktop="$HOME/.local/share/applications/Klossbana-Klossbana.desktop"
[ -f "$desktop" ] || fail "no menu entry $desktop"
desktop-file-validate "$desktop" || fail "the menu entry is not valid"
# The script's [ShortCut] Icon names an installed PNG, given to the menu by its absolute path.
icon=$(sed -n '/^\[ShortCut\]/,/^\[/ s/^Icon=//p' "$package/Install.inf" | tr -d '\r')
[ -n "$icon" ] || fail "the shipped script names no [ShortCut] Icon"
grep -qxF "Icon=$install_dir/$icon" "$desktop" || fail "the menu entry lacks Icon=$install_dir/$icon: $(cat "$desktop")"
[ "$(head -c 8 "$install_dir/$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "the icon $icon is not an installed PNG"

# Start the game as the menu would: Exec (sh starting the program by its name) in Path.
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1)
work_dir=$(sed -n 's/^Path=//p' "$desktop" | head -n 1)
[ "$exec_line" = 'sh -c "exec ./klossbana"' ] || fail "Exec '$exec_line' does not start the program in its folder"
[ "$work_dir" = "$install_dir/" ] || fail "Path '$work_dir' is not the install folder"

(cd "$work_dir" && SDL_AUDIODRIVER=dummy exec sh -c "exec ./klossbana") >"$E2E_TMP/game.log" 2>&1 &
game_pid=$!
started_pids+=($game_pid)
GAME_PID=$game_pid
wait_until "window of the installed game" 30 game_window
menu_drawn() { shot game && not_black game; }
wait_until "menu of the installed game (the screen stays black)" 30 menu_drawn
game_key Escape
wait_exit "$game_pid" 30
[ "$exit_status" -eq 0 ] || fail "the game ended with status $exit_status after Esc"
echo "PASS: installed, shortcut and menu entry written, installed game started and quit"
