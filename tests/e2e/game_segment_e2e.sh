#!/usr/bin/env bash
# The game killed (SIGKILL) while the X server, stopped, has not yet answered the attach of its
# frame memory: no shared-memory segment remains. Once with a memfd (which needs none), once
# with a SysV segment where memfd_create is missing. segment_shim.c, preloaded, stops the server
# right after the memory is made; the game's own start on that server is waited for first.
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
echo "game segment e2e: ok"
