#!/usr/bin/env bash
# A settled game costs nothing and still answers at once. Under Xvfb's steady 60 Hz clock, the
# game waiting for a serve with the pointer still (the parked ball touching nothing) and then in
# the menu, each with its sound device at rest: its threads wake at most once a second (context
# switches, a count), and it draws nothing. After rests of 3 s (rest_watch.c, from another X
# client) each pointer move and a key is answered by the next frame at the latest by the second
# blank after it (a median within a refresh and 4 ms), and SIGTERM ends the resting game within
# 100 ms.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

libs=$(pkg-config --cflags --libs xcb xcb-present xcb-damage xcb-xtest) || fail "no xcb development files"
# shellcheck disable=SC2086
cc -O2 "$(dirname "$0")/rest_watch.c" -o "$E2E_TMP/rest_watch" $libs || fail "cannot build the watcher"

sound_rests() { wait_until "a resting sound device" 15 sh -c "! grep -qs SDLAudio /proc/$1/task/*/comm"; }
# Context switches of all the game's threads, voluntary or not.
switches() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { s += $2 } END { printf "%d", s }'; }
# wakes_in <seconds>: the game's wake-ups in that many seconds.
wakes_in() {
  local w0
  w0=$(switches "$GAME_PID")
  sleep "$1"
  echo $(($(switches "$GAME_PID") - w0))
}

E2E_XVFB_ARGS="-fakescreenfps 60" start_x
start_game "$(game_folder)"
wait_game_window
xdotool mousemove 512 600
game_key 2
wait_until "serving screen" 30 serving_shown
sound_rests "$GAME_PID"
woke=$(wakes_in 10)
echo "waiting for the serve: $woke wake-ups in 10 s"
[ "$woke" -le 10 ] || fail "the settled game woke $woke times in 10 s (at most once a second)"

# The bat row, game y 420, at 1024x768; 'x' takes the game back to the menu.
key=$(xmodmap -pke | awk '$4 == "x" { print $2; exit }')
[ -n "$key" ] || fail "no key code for x"
"$E2E_TMP/rest_watch" "$(game_window)" 3000 4 512 "$BAT_ROW" "$key" >"$E2E_TMP/rest.txt" || fail "the watcher failed"
echo "after rests: $(tr '\n' ' ' <"$E2E_TMP/rest.txt")"
[ "$(figure rest blanks_seen)" -gt 600 ] || fail "the watcher saw too few blanks for a 60 Hz screen"
[ "$(figure rest answers_missing)" = 0 ] || fail "a move or a key after a rest got no frame within a second"
[ "$(figure rest frames_at_rest)" = 0 ] || fail "the game drew $(figure rest frames_at_rest) frames while nothing changed"
[ "$(figure rest most_blanks_before_answer)" -le 2 ] || fail "an answer came $(figure rest most_blanks_before_answer) blanks after the move"
[ "$(figure rest latency_median_us)" -le 20700 ] || fail "answers after a rest took $(figure rest latency_median_us) µs (median)"
wait_until "menu" 15 menu_shown

sound_rests "$GAME_PID"
woke=$(wakes_in 10)
echo "in the menu: $woke wake-ups in 10 s"
[ "$woke" -le 10 ] || fail "the settled menu woke $woke times in 10 s (at most once a second)"

( sleep 10; kill -9 "$GAME_PID" 2>/dev/null ) &
watchdog=$!
stamp=$(date +%s%N)
kill -TERM "$GAME_PID"
wait "$GAME_PID"
took=$((($(date +%s%N) - stamp) / 1000000))
kill "$watchdog" 2>/dev/null
echo "SIGTERM in the resting menu: ended after $took ms"
[ "$took" -le 100 ] || fail "the resting game ended $took ms after SIGTERM (at most 100)"
[ -z "$(game_boxes)" ] || fail "an error box is shown"
echo "game rest e2e: ok"
