#!/usr/bin/env bash
# Under a compositor that shows its frames at the blanks (picom's xrender backend with vsync;
# xfwm4 with its compositor on, in its default vblank mode), watched from another X client at
# 60 Hz (blank_watch.c; what reaches the screen from Damage on the root window): a frame a
# refresh on screen (within 2 %), at most 2 % of refreshes without a new one and 2 % with two.
# A frame queued for its blank is copied into the redirected window at that blank and shown by
# the compositor a refresh later (25 ms from a pointer move to the screen, median, under picom);
# the game hands it over at once, in time for the compositor to show it at that blank:
#   xfwm4, which shows a frame as soon as it has it: a pointer move on screen in a median of
#   12 ms at most, 90th percentile 20 ms, as on a bare display;
#   picom asks Present for the next blank, and Xvfb's clock counts each blank half a period
#   early: a frame picom makes in the second half of a period waits for the blank after. The
#   game's frame must reach it half a period before the blank, so half a period more (median
#   23 ms at most, 90th percentile 29 ms); on a display's own clock that half is not needed.
# A busy machine may spoil one watch: each gets a second try.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"
command -v picom >/dev/null && command -v xfwm4 >/dev/null || { echo "SKIP: no picom or xfwm4"; exit 77; }

build_blank_watch


# watch_game <name> <compositor>: the game on a new 60 Hz X server composited by picom or xfwm4,
# serving a random level (the bat and the ball on it follow the pointer), watched for 6 s.
watch_game() {
  local name=$1 compositor=$2
  E2E_XVFB_ARGS="-fakescreenfps 60" start_x
  case $compositor in
    picom) start_picom ;;
    xfwm4) start_xfwm4 ;;
  esac
  start_game "$(game_folder)"
  wait_game_window
  game_key 2
  wait_until "serving screen ($name)" 30 serving_shown
  "$E2E_TMP/blank_watch" "$(game_window)" 6 "$BAT_ROW" 100 900 >"$E2E_TMP/$name.txt" || fail "the watcher failed ($name)"
  alive "$GAME_PID" || fail "the game ended during the watch ($name)"
  kill "$GAME_PID"
  wait_exit "$GAME_PID" 10
  e2e_cleanup
  echo "$name: $(grep '^screen_' "$E2E_TMP/$name.txt" | tr '\n' ' ')"
}


# judge <name> <latency median limit> <p90 limit>: the checks of what reaches the screen;
# prints what failed.
judge() {
  local name=$1 bad=()
  within "$name" screen_frames_per_s 58.8 61.2 || bad+=(screen_frames_per_s)
  within "$name" screen_empty_pct 0 2 || bad+=(screen_empty_pct)
  within "$name" screen_double_pct 0 2 || bad+=(screen_double_pct)
  within "$name" screen_latency_median_us 0 "$2" || bad+=(screen_latency_median_us)
  within "$name" screen_latency_p90_us 0 "$3" || bad+=(screen_latency_p90_us)
  within "$name" refresh_hz 59.5 60.5 || bad+=(refresh_hz)
  echo "${bad[*]}"
}

for run in "xfwm4 12000 20000" "picom 23000 29000"; do
  read -r compositor median p90 <<<"$run"
  watch_game "$compositor" "$compositor"
  bad=$(judge "$compositor" "$median" "$p90")
  if [ -n "$bad" ]; then
    echo "under $compositor, off: $bad; watching again"
    watch_game "${compositor}again" "$compositor"
    bad=$(judge "${compositor}again" "$median" "$p90")
    [ -z "$bad" ] || fail "under $compositor, twice off: $bad"
  fi
done
echo "game composited blanks e2e: ok"
