#!/usr/bin/env bash
# The package's README.txt as a player follows it: after installing, its command for starting the
# game from a terminal, run as written from the home folder, starts the installed game with its
# sounds (no box, nothing on standard error) in its own folder. Started by its full path from the
# home folder instead, the game does miss its sounds (it reads them from the current folder), so
# the check is one that tells the two apart.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

start_with_package
install_through_dialog "install"
install_dir="$HOME/.local/opt/Klossbana"
command=$(sed -n 's/^ *\(cd ~\/.local\/opt\/Klossbana .*\)$/\1/p' "$package/README.txt")
[ -n "$command" ] || fail "README.txt gives no command that goes into the game's folder: $(cat "$package/README.txt")"

# run_from_home <command>: runs a README-style command line from the home folder; sets GAME_PID.
run_from_home() {
  (cd "$HOME" && exec bash -c "$1") >"$E2E_TMP/game.log" 2>&1 &
  GAME_PID=$!
  started_pids+=($GAME_PID)
}

# Without going into the folder: the box for the first sound, and its text on standard error.
run_from_home "~/.local/opt/Klossbana/klossbana"
wait_until "the box for the missing sound" 20 game_boxes
grep -q '^klossbana: .*WallHit.wav' "$E2E_TMP/game.log" || fail "no word of the missing sound: $(cat "$E2E_TMP/game.log")"
kill "$GAME_PID"
wait_exit "$GAME_PID" 20

# README.txt's command as written.
run_from_home "$command"
wait_game_window
wait_until "menu of the game started as README.txt says" 20 menu_shown
[ "$(readlink "/proc/$GAME_PID/exe")" = "$install_dir/klossbana" ] || fail "'$command' started $(readlink "/proc/$GAME_PID/exe")"
[ "$(readlink "/proc/$GAME_PID/cwd")" = "$install_dir" ] || fail "'$command' runs in $(readlink "/proc/$GAME_PID/cwd")"
[ -z "$(game_boxes)" ] || fail "'$command' shows a box: $(cat "$E2E_TMP/game.log")"
! grep -q '^klossbana: ' "$E2E_TMP/game.log" || fail "'$command' complains: $(cat "$E2E_TMP/game.log")"
game_key Escape
wait_exit "$GAME_PID" 20
[ "$exit_status" -eq 0 ] || fail "the game ended with status $exit_status after Esc"
echo "PASS: README.txt's command, run from the home folder, starts the installed game with its sounds"
