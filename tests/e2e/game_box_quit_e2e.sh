#!/usr/bin/env bash
# A quit while an error box is up (a missing wave file at start): SDL's own X11 box, and zenity,
# which SDL runs where its X11 box fails (here: once that box's process has been ended) and zenity
# is installed. SIGTERM and SIGINT end the game within a second; SIGHUP, SIGQUIT and SIGPIPE end
# it as they always do; after each no box process is left. A SIGTERM to the box's own process
# closes just that box; once the boxes are answered (OK), the game plays on and at rest takes
# less than 5 % of a core. A box that cannot be shown at all is no hang either.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

start_x
now_ns() { date +%s%N; }
one_box() { [ "$(game_boxes | wc -l)" -eq 1 ]; }
# box_processes: the game's child processes, which show its boxes.
box_processes() { ps -o pid= --ppid "$GAME_PID" | tr -d ' ' | grep .; }
all_ended() {
  local pid
  for pid in "$@"; do alive "$pid" && return 1; done
  return 0
}

# The programs SDL may run for a box: none, or zenity found on the PATH.
mkdir -p "$E2E_TMP/bin-none"
kinds=("x11 PATH=$E2E_TMP/bin-none")
if command -v zenity >/dev/null; then
  kinds+=("zenity PATH=$(dirname "$(command -v zenity)")")
else
  echo "NOTE: no zenity here; SDL's X11 box only"
fi
zenity_up() { box=$(box_processes) && [ "$(ps -o comm= -p "$box")" = zenity ] && one_box; }

# box_up <kind> <env>: the game started without WallHit.wav, its box shown; for zenity SDL's X11
# box is ended first. Sets boxes.
box_up() {
  local work
  work=$(game_folder)
  rm "$work/WallHit.wav"
  start_game "$work" "$2"
  wait_until "error box" 15 one_box
  boxes=$(box_processes) || fail "no process shows the box"
  if [ "$1" = zenity ]; then
    # shellcheck disable=SC2086  # one pid a word
    kill -s TERM $boxes
    wait_until "zenity's box" 15 zenity_up
    boxes=$(box_processes)
  fi
}
answered() { ! game_boxes >/dev/null && menu_shown; }

for kind in "${kinds[@]}"; do
  name=${kind%% *} setting=${kind#* }
  for signal in TERM INT HUP QUIT PIPE; do
    box_up "$name" "$setting"
    stamp=$(now_ns)
    kill -s "$signal" "$GAME_PID"
    wait_exit "$GAME_PID" 10
    took=$((($(now_ns) - stamp) / 1000000))
    case $signal in
      TERM | INT) [ "$took" -le 1000 ] || fail "$name box: SIG$signal ended the game after $took ms" ;;
    esac
    # shellcheck disable=SC2086  # one pid a word
    wait_for 5 all_ended $boxes || fail "$name box: SIG$signal left box processes $boxes"
    wait_for 5 eval '! game_boxes' || fail "$name box: SIG$signal left a box on screen"
    echo "$name box, SIG$signal: the game ended after $took ms (status $exit_status), no box left"
  done

  # SIGTERM to the box's own process: it must not turn the game into one that spins.
  box_up x11 "$setting"
  # shellcheck disable=SC2086
  kill -s TERM $boxes
  deadline=$((SECONDS + 20))
  until answered; do
    [ $SECONDS -lt $deadline ] || fail "$name box: no menu after the box's process was ended"
    if box=$(game_boxes); then press_key_in "$(echo "$box" | head -n 1)" Return; fi
    sleep 0.2
  done
  # The menu at rest: what the game's threads took over three seconds of the wall clock.
  read -r -a before < <(cut -d' ' -f14,15 "/proc/$GAME_PID/stat")
  start=$(now_ns)
  wait_for 3 false
  read -r -a after < <(cut -d' ' -f14,15 "/proc/$GAME_PID/stat")
  wall_ms=$((($(now_ns) - start) / 1000000))
  cpu_ms=$(((after[0] + after[1] - before[0] - before[1]) * 1000 / $(getconf CLK_TCK)))
  share=$(awk -v c="$cpu_ms" -v w="$wall_ms" 'BEGIN { printf "%.1f", 100 * c / w }')
  below 5 "$share" || fail "$name box: the game takes $share % of a core after its box's process was ended"
  echo "$name box: its process ended, OK: the game then takes $share % of a core"
  game_key Escape
  wait_exit "$GAME_PID" 10
  [ "$exit_status" -eq 0 ] || fail "$name box: exit status $exit_status after Esc"
done

# A box that cannot be shown at all: an X server without the fonts of SDL's box, and a zenity that
# fails. The game plays on, its text on standard error; Esc ends it.
e2e_cleanup
E2E_XVFB_ARGS="-fp built-ins"
start_x
mkdir -p "$E2E_TMP/bin-failing"
printf '#!/bin/sh\nexit 200\n' >"$E2E_TMP/bin-failing/zenity"
chmod +x "$E2E_TMP/bin-failing/zenity"
work=$(game_folder)
rm "$work/WallHit.wav"
start_game "$work" PATH="$E2E_TMP/bin-failing:/usr/bin:/bin"
wait_until "menu without a box" 20 answered
grep -q "^klossbana: Cannot open file WallHit.wav.$" "$E2E_TMP/game.log" || fail "no box, and its text not on standard error"
game_key Escape
wait_exit "$GAME_PID" 10
[ "$exit_status" -eq 0 ] || fail "no box: exit status $exit_status after Esc"
echo "a box that cannot be shown: the game plays on, its text on standard error"
echo "game box quit e2e: ok"
