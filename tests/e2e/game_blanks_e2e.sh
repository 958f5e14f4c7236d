#!/usr/bin/env bash
# The game's frames as another X client sees them (blank_watch.c): the display's vertical blanks
# from Present, the game window's frames from Damage, while the bat follows a pointer that XTest
# moves every 4 ms. Under Xvfb's steady clock (-fakescreenfps):
#   50 and 60 Hz: a frame a refresh (within 2 %), at most 2 % of refreshes without a new frame
#   and 2 % with two, frames within 1 ms of a blank (median); at 60 Hz a pointer move reaches
#   the screen in a median of 12 ms at most, 90th percentile 20 ms;
#   75 Hz: 66.7 frames a second (within 2 %), never two on one refresh, within 1 ms of a blank;
# and where no blank is to be had (a 1 Hz clock; no shared memory for the pixmap), the 15 ms
# timer: about 66 frames a second. A busy machine may spoil one watch: each gets a second try.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

build_blank_watch


# watch_game <name> <Xvfb options...>: the game on a new X server, serving a random level (the bat
# and the ball on it follow the pointer), watched for 6 s; the figures in $E2E_TMP/<name>.txt.
watch_game() {
  local name=$1; shift
  E2E_XVFB_ARGS="$*" start_x
  start_game "$(game_folder)"
  wait_game_window
  game_key 2
  wait_until "serving screen ($name)" 30 serving_shown
  "$E2E_TMP/blank_watch" "$(game_window)" 6 "$BAT_ROW" 100 900 >"$E2E_TMP/$name.txt" || fail "the watcher failed ($name)"
  alive "$GAME_PID" || fail "the game ended during the watch ($name)"
  # Shared memory is marked for removal as soon as both sides hold it: none outlives the game,
  # however it ends.
  ! grep SYSV "/proc/$GAME_PID/maps" | grep -qv '(deleted)' || fail "a shared-memory segment would outlive the game ($name)"
  kill "$GAME_PID"
  wait_exit "$GAME_PID" 10
  e2e_cleanup
  echo "$name: $(tr '\n' ' ' <"$E2E_TMP/$name.txt")"
}


# judge <name> <fps>: the checks of a display in step; prints what failed.
judge() {
  local name=$1 hz=$2 bad=()
  if [ "$hz" -le 66 ]; then
    within "$name" frames_per_s "$(awk -v h="$hz" 'BEGIN { print h * 0.98 }')" "$(awk -v h="$hz" 'BEGIN { print h * 1.02 }')" || bad+=(frames_per_s)
    within "$name" empty_pct 0 2 || bad+=(empty_pct)
    within "$name" double_pct 0 2 || bad+=(double_pct)
  else
    within "$name" frames_per_s 65.33 68.0 || bad+=(frames_per_s)
    within "$name" double_count 0 0 || bad+=(double_count)
  fi
  within "$name" offset_median_us 0 1000 || bad+=(offset_median_us)
  if [ "$hz" -eq 60 ]; then
    within "$name" latency_median_us 0 12000 || bad+=(latency_median_us)
    within "$name" latency_p90_us 0 20000 || bad+=(latency_p90_us)
  fi
  within "$name" refresh_hz "$(awk -v h="$hz" 'BEGIN { print h - 0.5 }')" "$(awk -v h="$hz" 'BEGIN { print h + 0.5 }')" || bad+=(refresh_hz)
  echo "${bad[*]}"
}

for hz in 60 50 75; do
  watch_game "at$hz" -fakescreenfps "$hz"
  bad=$(judge "at$hz" "$hz")
  if [ -n "$bad" ]; then
    echo "at $hz Hz, off: $bad; watching again"
    watch_game "at${hz}again" -fakescreenfps "$hz"
    bad=$(judge "at${hz}again" "$hz")
    [ -z "$bad" ] || fail "at $hz Hz, twice off: $bad"
  fi
done

# No blank to wait for: the 15 ms timer, a frame a tick (the ball keeps its pace).
for fallback in "crawl:-fakescreenfps 1" "noshm:-fakescreenfps 60 -extension MIT-SHM"; do
  name=${fallback%%:*}
  # shellcheck disable=SC2086
  watch_game "$name" ${fallback#*:}
  if ! within "$name" frames_per_s 62 68; then
    watch_game "${name}again" ${fallback#*:}
    within "${name}again" frames_per_s 62 68 || fail "$name: $(figure "${name}again" frames_per_s) frames a second, not a tick each 15 ms"
  fi
done
echo "game blanks e2e: ok"
