#!/usr/bin/env bash
# Measures the real game under Xvfb (1024x768 unless E2E_SCREEN says otherwise) with openbox (not a test; figures for the notes):
# CPU in the menu over 10 s, CPU while the ball is in flight (four serves, 2 s each), resident
# memory, and the time from start to the first presented frame (median of five starts).
# With LBreakout2 installed (/usr/games/lbreakout2) its menu is measured the same way.
# Usage: [KLOSS_BUILD_DIR=build] tests/e2e/measure/game_measure.sh
# E2E_SCREEN=3840x2160 measures on another screen size.
set -uo pipefail
. "$(dirname "$0")/measure_lib.sh"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
percent() { awk -v t="$1" -v s="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f%%", 100 * t / hz / s }'; }

start_x
GAME_DIR=$(game_folder)
printf '%s\r\n' 000000000000001 000000000000000 000000000000000 000000000000000 000000000000000 000000000000000 000000000000000 > "$GAME_DIR/a.lvl"
start_game "$GAME_DIR"
wait_game_window
sleep 2
t0=$(cpu_ticks "$GAME_PID"); sleep 10; t1=$(cpu_ticks "$GAME_PID")
echo "klossbana menu CPU: $(percent $((t1 - t0)) 10) of one core"
play=0
for i in 1 2 3 4; do
  xdotool mousemove 512 600
  game_key 1
  sleep 4.8
  xdotool click 1
  a=$(cpu_ticks "$GAME_PID"); sleep 2; b=$(cpu_ticks "$GAME_PID")
  play=$((play + b - a))
  sleep 2
done
echo "klossbana play CPU: $(percent $play 8) of one core"
grep -E 'VmRSS' "/proc/$GAME_PID/status" | sed 's/^/klossbana /'
grep -E '^(Pss|Private_Dirty):' "/proc/$GAME_PID/smaps_rollup" | sed 's/^/klossbana /'
kill "$GAME_PID"
wait "$GAME_PID"

# First presented frame: present_stamp.c, preloaded, stamps the first two presents.
cc -shared -fPIC -O2 "$MEASURE_DIR/present_stamp.c" -o "$E2E_TMP/stamp.so" -ldl
times=()
for i in 1 2 3 4 5; do
  start=$(date +%s%3N)
  (cd "$GAME_DIR" && SDL_AUDIODRIVER=dummy LD_PRELOAD="$E2E_TMP/stamp.so" exec ./klossbana 2> "$E2E_TMP/stamp.log") &
  GAME_PID=$!
  started_pids+=($GAME_PID)
  wait_until "first frame" 20 eval '[ "$(grep -c PRESENT "$E2E_TMP/stamp.log")" -ge 2 ]'
  times+=($(($(grep PRESENT "$E2E_TMP/stamp.log" | sed -n 2p | cut -d' ' -f2) - start)))
  kill "$GAME_PID"
  wait "$GAME_PID"
  sleep 0.5
done
echo "klossbana start to first menu frame (ms): ${times[*]}; median $(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)"

if [ -x /usr/games/lbreakout2 ]; then
  start=$(date +%s%3N)
  (cd "$E2E_TMP" && SDL_AUDIODRIVER=dummy exec /usr/games/lbreakout2 > /dev/null 2>&1) &
  GAME_PID=$!
  started_pids+=($GAME_PID)
  wait_until "LBreakout2 window" 20 eval 'xwininfo -root -tree | grep -qi lbreakout'
  echo "lbreakout2 start to window: $(($(date +%s%3N) - start)) ms"
  sleep 3
  t0=$(cpu_ticks "$GAME_PID"); sleep 10; t1=$(cpu_ticks "$GAME_PID")
  echo "lbreakout2 menu CPU: $(percent $((t1 - t0)) 10) of one core"
  grep -E 'VmRSS' "/proc/$GAME_PID/status" | sed 's/^/lbreakout2 /'
fi
