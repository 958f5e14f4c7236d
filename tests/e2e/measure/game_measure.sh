#!/usr/bin/env bash
# Measures the real game under Xvfb (1024x768 unless E2E_SCREEN says otherwise) with openbox
# (not a test; figures for the notes): CPU in the menu (median of three 5-s windows), CPU while
# the ball is in flight (four serves, 2 s each), resident memory, and the time from start to the
# first presented frame (median of five starts), and the menu while the pointer moves (5 s, a
# 125 Hz mouse sweeping the screen). Beside the menu and the play windows runs a
# program that only polls an idle socket to the next 15 ms mark: the floor on this machine.
# The screen has blanks at 60 Hz, as most desktops (Xvfb's timer clock); MEASURE_FPS sets another
# rate, MEASURE_FPS=0 leaves Xvfb's own (one blank a second, no clock to pace frames by).
# With LBreakout2 installed (/usr/games/lbreakout2) its menu is measured the same way.
# Usage: [KLOSS_BUILD_DIR=build] tests/e2e/measure/game_measure.sh
# E2E_SCREEN=3840x2160 measures on another screen size; KLOSS_PERF=<folder> also records profiles.
set -uo pipefail
. "$(dirname "$0")/measure_lib.sh"

# CPU time of every thread of a process in nanoseconds (the scheduler's own count, finer than
# the clock ticks of /proc/PID/stat).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'; }
# The same for each thread, by name: "name ns" lines.
thread_ns() {
  local t
  for t in /proc/"$1"/task/*; do echo "$(cat "$t/comm") $(awk '{ print $1 }' "$t/schedstat")"; done
}
# Context switches of every thread, voluntary or not: how often it wakes, give or take.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { s += $2 } END { printf "%d", s }'; }
percent() { awk -v t="$1" -v s="$2" 'BEGIN { printf "%.2f%%", 100 * t / 1e9 / s }'; }
# KLOSS_PERF=<folder>: records a profile of the menu and of play there (perf record, call graphs).
profile() {
  [ -n "${KLOSS_PERF:-}" ] || return 0
  mkdir -p "$KLOSS_PERF"
  perf record -q -g -p "$GAME_PID" -o "$KLOSS_PERF/$1.data" -- sleep "$2" >/dev/null 2>&1
}

cc -O2 "$MEASURE_DIR/wake_floor.c" -o "$E2E_TMP/wake_floor"
cc -O2 "$MEASURE_DIR/../pointer_sweep.c" -o "$E2E_TMP/pointer_sweep" $(pkg-config --cflags --libs xcb xcb-xtest)

MEASURE_FPS=${MEASURE_FPS:-60}
[ "$MEASURE_FPS" != 0 ] && E2E_XVFB_ARGS="-fakescreenfps $MEASURE_FPS $E2E_XVFB_ARGS"
echo "screen ${E2E_SCREEN}, blanks: ${MEASURE_FPS} Hz (0: Xvfb's own)"
start_x
GAME_DIR=$(game_folder)
printf '%s\r\n' 000000000000001 000000000000000 000000000000000 000000000000000 000000000000000 000000000000000 000000000000000 > "$GAME_DIR/a.lvl"
start_game "$GAME_DIR"
wait_game_window
# The menu as a player waiting in it meets it: settled, the quiet sound device at rest (and its
# thread gone, whose time would otherwise leave the sum below mid-window).
sleep 5
# The menu in three windows of 5 s (the median counts), each beside the floor program: the least
# a program waking every 15 ms costs here, under the same conditions.
thread_ns "$GAME_PID" > "$E2E_TMP/threads0"
w0=$(switches "$GAME_PID") s0=$SECONDS
menu=()
for i in 1 2 3; do
  "$E2E_TMP/wake_floor" 5 > "$E2E_TMP/floor$i" &
  floor=$!
  t0=$(cpu_ns "$GAME_PID"); sleep 5; t1=$(cpu_ns "$GAME_PID")
  wait "$floor"
  menu+=("$(percent $((t1 - t0)) 5)")
  echo "klossbana menu CPU, window $i: ${menu[-1]} (floor, idle socket to the next 15 ms mark: $(cat "$E2E_TMP/floor$i"))"
done
thread_ns "$GAME_PID" > "$E2E_TMP/threads1"
echo "klossbana menu CPU: $(printf '%s\n' "${menu[@]}" | sort -n | sed -n 2p) of one core (median)"
echo "klossbana menu context switches: $((($(switches "$GAME_PID") - w0) / (SECONDS - s0))) a second"
join <(sort "$E2E_TMP/threads0") <(sort "$E2E_TMP/threads1") |
  awk '{ printf "klossbana   thread %s: %.2f%%\n", $1, 100 * ($3 - $2) / 1e9 / 15 }'
profile menu 5
# The menu with the pointer moving: the bat follows it, though the menu does not draw it.
"$E2E_TMP/wake_floor" 5 > "$E2E_TMP/movefloor" &
floor=$!
w0=$(switches "$GAME_PID") t0=$(cpu_ns "$GAME_PID")
"$E2E_TMP/pointer_sweep" 5 400 100 900
t1=$(cpu_ns "$GAME_PID") w1=$(switches "$GAME_PID")
wait "$floor"
echo "klossbana menu CPU, pointer moving: $(percent $((t1 - t0)) 5) of one core (floor beside it: $(cat "$E2E_TMP/movefloor")); context switches: $(((w1 - w0) / 5)) a second"
play=0 woke=0
for i in 1 2 3 4; do
  xdotool mousemove 512 600
  game_key 1
  sleep 4.8
  xdotool click 1
  "$E2E_TMP/wake_floor" 2 > "$E2E_TMP/playfloor$i" &
  floor=$!
  w0=$(switches "$GAME_PID")
  a=$(cpu_ns "$GAME_PID"); sleep 2; b=$(cpu_ns "$GAME_PID")
  woke=$((woke + $(switches "$GAME_PID") - w0))
  wait "$floor"
  play=$((play + b - a))
  [ "$i" = 1 ] && profile play 2 || sleep 2
done
echo "klossbana play CPU: $(percent $play 8) of one core (floor beside it: $(cat "$E2E_TMP"/playfloor? | tr -d % |
  awk '{ s += $1 } END { printf "%.2f%%", s / NR }'))"
echo "klossbana play context switches: $((woke / 8)) a second"
grep -E '^(VmRSS|RssAnon|RssFile|RssShmem)' "/proc/$GAME_PID/status" | sed 's/^/klossbana /'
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
  t0=$(cpu_ns "$GAME_PID"); sleep 10; t1=$(cpu_ns "$GAME_PID")
  echo "lbreakout2 menu CPU: $(percent $((t1 - t0)) 10) of one core"
  grep -E 'VmRSS' "/proc/$GAME_PID/status" | sed 's/^/lbreakout2 /'
fi
