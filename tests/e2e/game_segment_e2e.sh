#!/usr/bin/env bash
# The game killed (SIGKILL) while the X server, stopped, has not yet answered the attach of its
# frame memory: no shared-memory segment remains. Once with a memfd (which needs none), once
# with a SysV segment where memfd_create is missing. segment_shim.c, preloaded, stops the server
# right after the memory is made. And a server that refuses the memfd: the game plays on a SysV
# segment, which goes with the game.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

cc -shared -fPIC -O2 "$(dirname "$0")/segment_shim.c" -o "$E2E_TMP/segment_shim.so" -ldl || fail "cannot build the shim"
work=$(game_folder)
# segments_of <pid>: the SysV segments that process made, still there.
segments_of() { ipcs -m -p | awk -v p="$1" '$3 == p' | wc -l; }

for memory in memfd sysv; do
  start_x
  server=${started_pids[0]}  # start_x starts the X server first
  xdpyinfo -queryExtensions >"$E2E_TMP/extensions"
  grep -q Present "$E2E_TMP/extensions" || { echo "SKIP: no Present on Xvfb"; exit 77; }
  mark="$E2E_TMP/stopped.$memory"
  extra=()
  [ "$memory" = sysv ] && extra=(KLOSS_NO_MEMFD=1)
  start_game "$work" LD_PRELOAD="$E2E_TMP/segment_shim.so" KLOSS_STOP_PID="$server" KLOSS_STOP_MARK="$mark" "${extra[@]}"
  game=$GAME_PID
  wait_for 20 test -e "$mark" || { kill -CONT "$server"; fail "$memory: the game made no frame memory"; }
  [ "$memory" = sysv ] && echo "sysv: segments of the game while the server is stopped: $(segments_of "$game")"
  kill -KILL "$game"
  wait "$game" 2>/dev/null
  left=$(segments_of "$game")
  kill -CONT "$server"
  [ "$left" -eq 0 ] || fail "$memory: $left segment(s) of the killed game remain: $(ipcs -m -p)"
  e2e_cleanup
done
# A server that refuses the memfd: a SysV segment instead, held by the game and the server.
start_x
start_game "$work" LD_PRELOAD="$E2E_TMP/segment_shim.so" KLOSS_REFUSE_MEMFD=1
wait_game_window
wait_until "menu on a SysV segment" 15 menu_shown
[ -z "$(game_boxes)" ] || fail "refused memfd: an error box is shown"
[ "$(segments_of "$GAME_PID")" -eq 1 ] || fail "refused memfd: the game holds $(segments_of "$GAME_PID") segments, not one"
! grep -q 'memfd:klossbana-frame' "/proc/$GAME_PID/maps" || fail "refused memfd: still mapped"
game=$GAME_PID
game_key Escape
wait_exit "$game" 10
[ "$exit_status" -eq 0 ] || fail "refused memfd: exit status $exit_status"
[ "$(segments_of "$game")" -eq 0 ] || fail "refused memfd: the segment outlives the game"
echo "game segment e2e: ok"
