#!/usr/bin/env bash
# The sound device put to rest and woken while the picture goes on, as another X client sees it
# (blank_watch.c) at 60 Hz: the serve screen for 6 s (the intro ends, the device rests), then a
# serve and a flight into a full wall of bricks (the first hit wakes the device). Neither may cost
# a frame: no step of 3 or more refreshes from one frame to the next, at most 2 % of refreshes
# without a new frame. Once on SDL's dummy audio driver, once on a PulseAudio server of the
# test's own, which then goes away mid-game and comes back; where pulseaudio is not installed,
# that half is skipped (status 77).
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

build_blank_watch

SERVE_X=512
# SDL's audio threads in the game: there is one only while the device is open.
device_open() { grep -q '^SDLAudio' /proc/"$GAME_PID"/task/*/comm 2>/dev/null; }
# The game's streams on the test's sound server.
streams() { PULSE_SERVER=$PULSE pactl list short sink-inputs 2>/dev/null | wc -l; }

# judge <watch>: what was off in it, if anything.
judge() {
  local bad=()
  within "$1" longest_gap_refreshes 1 2 || bad+=(longest_gap_refreshes)
  within "$1" empty_pct 0 2 || bad+=(empty_pct)
  within "$1" refresh_hz 55 65 || bad+=(refresh_hz)  # blanks to count by; a short watch's rate jitters
  echo "${bad[*]}"
}

# play <name> [env assignments...]: one game through both watches; what was off goes to
# $E2E_TMP/<name>.off.
play() {
  local name=$1; shift
  E2E_XVFB_ARGS="-fakescreenfps 60" start_x
  local work
  work=$(game_folder)
  for _ in 1 2 3 4 5 6 7; do printf '%s\r\n' 111111111111111; done >"$work/a.lvl"
  start_game "$work" "$@"
  wait_game_window
  game_key 1
  wait_until "serving screen ($name)" 30 serving_shown
  device_open || fail "the device is not open for the intro ($name)"
  "$E2E_TMP/blank_watch" "$(game_window)" 6 "$BAT_ROW" 100 900 >"$E2E_TMP/$name-serve.txt" || fail "the watcher failed ($name)"
  device_open && fail "the device did not rest on the serve screen ($name)"
  [ -z "${PULSE:-}" ] || [ "$(streams)" -eq 0 ] || fail "the game's stream outlived the rest ($name)"
  # The serve, then the flight, with the pointer still where the watcher calibrates: the ball is
  # in the bricks within a second and cannot be lost in the first 1.8 s.
  xdotool mousemove "$SERVE_X" "$BAT_ROW" click 1
  "$E2E_TMP/blank_watch" "$(game_window)" 1.4 "$BAT_ROW" $((SERVE_X - 60)) $((SERVE_X + 60)) >"$E2E_TMP/$name-flight.txt" ||
    fail "the watcher failed ($name)"
  device_open || fail "no effect woke the device in the flight ($name)"
  [ -z "${PULSE:-}" ] || [ "$(streams)" -ge 1 ] || fail "no stream on the sound server after the wake ($name)"
  [ -z "$(game_boxes)" ] || fail "an error box is shown ($name)"
  alive "$GAME_PID" || fail "the game ended ($name)"
  kill "$GAME_PID"
  wait_exit "$GAME_PID" 10
  e2e_cleanup
  echo "$name serve: $(tr '\n' ' ' <"$E2E_TMP/$name-serve.txt")"
  echo "$name flight: $(tr '\n' ' ' <"$E2E_TMP/$name-flight.txt")"
  local serve flight
  serve=$(judge "$name-serve")
  flight=$(judge "$name-flight")
  if [ -n "$serve$flight" ]; then echo "serve: ${serve:-ok}; flight: ${flight:-ok}"; fi >"$E2E_TMP/$name.off"
}

# try <play|vanish> <name> [env assignments...]: a busy machine may spoil one game; it gets a
# second.
try() {
  local run=$1 name=$2; shift 2
  "$run" "$name" "$@"
  [ -s "$E2E_TMP/$name.off" ] || return 0
  echo "$name off ($(cat "$E2E_TMP/$name.off")); playing again"
  "$run" "$name-again" "$@"
  [ -s "$E2E_TMP/$name-again.off" ] && fail "$name twice off: $(cat "$E2E_TMP/$name-again.off")"
  return 0
}

PULSE=
try play dummy SDL_AUDIODRIVER=dummy

if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
  echo "no pulseaudio here: the real server's half skipped"
  exit 77
fi
# A server of the test's own, reached through its socket only; its null sink plays nothing aloud.
mkdir -m 700 "$E2E_TMP/pulse-run" "$E2E_TMP/pulse-home"
PULSE="unix:$E2E_TMP/pulse-run/native"
pulse_pid=
trap 'if [ -n "$pulse_pid" ]; then kill "$pulse_pid" 2>/dev/null; fi; e2e_cleanup; rm -rf "$E2E_TMP"' EXIT
pulse_ready() { PULSE_SERVER=$PULSE pactl info; }
start_pulse() {
  XDG_RUNTIME_DIR="$E2E_TMP/pulse-run" HOME="$E2E_TMP/pulse-home" DISPLAY='' pulseaudio --daemonize=no --exit-idle-time=-1 -n \
    --load=module-null-sink --load="module-native-protocol-unix socket=$E2E_TMP/pulse-run/native auth-anonymous=1" \
    --disable-shm=yes --log-target=stderr >>"$E2E_TMP/pulseaudio.log" 2>&1 &
  pulse_pid=$!
  wait_until "sound server" 20 pulse_ready
}
stop_pulse() {
  kill "-$1" "$pulse_pid"
  wait "$pulse_pid" 2>/dev/null
  pulse_pid=
}
start_pulse
try play pulse SDL_AUDIODRIVER=pulseaudio "PULSE_SERVER=$PULSE"

# vanish <name>: the server goes away while the device is open, and stays away through a serve
# and a flight whose effects cannot have the device: the picture goes on, silent, without a box.
# Once the server is back, the next level's intro has the device again. What was off goes to
# $E2E_TMP/<name>.off.
vanish() {
  local name=$1
  E2E_XVFB_ARGS="-fakescreenfps 60" start_x
  local work
  work=$(game_folder)
  for _ in 1 2 3 4 5 6 7; do printf '%s\r\n' 111111111111111; done >"$work/a.lvl"
  start_game "$work" SDL_AUDIODRIVER=pulseaudio "PULSE_SERVER=$PULSE"
  wait_game_window
  game_key 1
  wait_until "serving screen ($name)" 30 serving_shown
  device_open || fail "the device is not open for the intro ($name)"
  stop_pulse KILL
  wait_until "rest of the device without its server ($name)" 15 device_closed
  xdotool mousemove "$SERVE_X" "$BAT_ROW" click 1
  "$E2E_TMP/blank_watch" "$(game_window)" 1.4 "$BAT_ROW" $((SERVE_X - 60)) $((SERVE_X + 60)) >"$E2E_TMP/$name-flight.txt" ||
    fail "the watcher failed ($name)"
  device_open && fail "a device without its server ($name)"
  [ -z "$(game_boxes)" ] || fail "an error box is shown without the server ($name)"
  alive "$GAME_PID" || fail "the game ended without its server ($name)"
  start_pulse
  game_key x  # back to the menu, should the ball still be in play
  game_key 1
  wait_until "serving screen after the server's return ($name)" 30 serving_shown
  wait_until "stream on the returned server ($name)" 10 has_stream
  [ -z "$(game_boxes)" ] || fail "an error box is shown after the server's return ($name)"
  kill "$GAME_PID"
  wait_exit "$GAME_PID" 10
  e2e_cleanup
  echo "$name flight: $(tr '\n' ' ' <"$E2E_TMP/$name-flight.txt")"
  local flight
  flight=$(judge "$name-flight")
  if [ -n "$flight" ]; then echo "flight: $flight"; fi >"$E2E_TMP/$name.off"
}
device_closed() { ! device_open; }
has_stream() { [ "$(streams)" -ge 1 ]; }
try vanish vanish

stop_pulse TERM
echo "game sound rest e2e: ok"
