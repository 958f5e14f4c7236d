#!/usr/bin/env bash
# SIGTERM and SIGINT end the game within 100 ms whenever they come. signal_shim.c, preloaded,
# raises each from inside a tick (a pointer read), so that it lands while the game is busy
# between two waits: the next wait must learn of it, whatever the X connection does. Then, with
# the window minimised (no focus, no ticks), kill sends each while the game sleeps; and again in
# the settled menu, where the loop sleeps until an event. The sound device is let rest first:
# how long a sound driver takes to close is not the game's to say.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

cc -shared -fPIC -O2 "$(dirname "$0")/signal_shim.c" -o "$E2E_TMP/signal_shim.so" -ldl || fail "cannot build the shim"
libs=$(pkg-config --cflags --libs xcb xcb-xtest) || fail "no xcb development files"
# shellcheck disable=SC2086
cc -O2 "$(dirname "$0")/pointer_sweep.c" -o "$E2E_TMP/pointer_sweep" $libs || fail "cannot build the pointer mover"
start_x
now_ns() { date +%s%N; }
# sound_rests <pid>: waits until the game's sound device has closed (its thread is gone); the
# menu lets it rest after 3 quiet seconds.
sound_rests() { wait_until "a resting sound device" 15 sh -c "! grep -qs SDLAudio /proc/$1/task/*/comm"; }

# ended_within <pid> <ms>: waits for the game to end (10 s at most) and fails unless it ended
# within that many ms of the stamp.
ended_within() {
  local pid=$1 limit=$2 stamp ended
  ( sleep 10; kill -9 "$pid" 2>/dev/null ) &
  local watchdog=$!
  wait "$pid"
  exit_status=$?
  ended=$(now_ns)
  kill "$watchdog" 2>/dev/null
  stamp=$(cat "$E2E_TMP/stamp" 2>/dev/null) || fail "the signal was never raised"
  took=$(( (ended - stamp) / 1000000 ))
  [ "$took" -le "$limit" ] || fail "the game ended $took ms after the signal (at most $limit)"
}

for signal in TERM INT; do
  rm -f "$E2E_TMP/stamp"
  start_game "$(game_folder)" LD_PRELOAD="$E2E_TMP/signal_shim.so" KLOSS_SIGNAL="$signal" \
    KLOSS_SIGNAL_AT=400 KLOSS_SIGNAL_STAMP="$E2E_TMP/stamp"
  wait_game_window
  # The settled menu reads the pointer seldom; once the sound device rests, the pointer moves,
  # so the ticks keep coming and read it.
  sound_rests "$GAME_PID"
  "$E2E_TMP/pointer_sweep" 30 300 200 800 &
  mover=$!
  started_pids+=($mover)
  ended_within "$GAME_PID" 100
  kill "$mover" 2>/dev/null; wait "$mover" 2>/dev/null
  [ -z "$(game_boxes)" ] || fail "an error box is shown"
  echo "SIG$signal in a tick: ended $took ms after it (status $exit_status)"
done

# Without the focus there are no ticks: the signal comes during the idle wait.
for signal in TERM INT; do
  start_game "$(game_folder)" LD_PRELOAD="$E2E_TMP/signal_shim.so"
  wait_game_window
  wait_until "menu" 15 menu_shown
  xdotool windowminimize "$(game_window)" 2>/dev/null || xdotool windowunmap "$(game_window)"
  sound_rests "$GAME_PID"
  now_ns >"$E2E_TMP/stamp"
  kill -s "$signal" "$GAME_PID"
  ended_within "$GAME_PID" 100
  echo "SIG$signal without the focus: ended $took ms after it (status $exit_status)"
done
# The settled menu, the pointer still over the window: the loop sleeps until an event, with
# nothing due at all once the sound device rests.
for signal in TERM INT; do
  start_game "$(game_folder)" LD_PRELOAD="$E2E_TMP/signal_shim.so"
  wait_game_window
  xdotool mousemove 512 600
  wait_until "menu" 15 menu_shown
  sound_rests "$GAME_PID"
  sleep 1
  now_ns >"$E2E_TMP/stamp"
  kill -s "$signal" "$GAME_PID"
  ended_within "$GAME_PID" 100
  echo "SIG$signal in the settled menu: ended $took ms after it (status $exit_status)"
done
echo "game signal e2e: ok"
