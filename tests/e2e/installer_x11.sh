# Helpers for the installer's end-to-end tests: a private X server with a
# window manager, and waits on conditions with deadlines (never bare sleeps).

started_pids=()

e2e_cleanup() {
  local pid
  for pid in "${started_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}

fail() {
  echo "FAIL: $*" >&2
  [ -n "${DISPLAY:-}" ] && [ -n "${E2E_TMP:-}" ] && import -window root "$E2E_TMP/failure.png" 2>/dev/null &&
    echo "screen at failure: $E2E_TMP/failure.png" >&2
  exit 1
}

# wait_for <seconds> <command...>: polls the command until it succeeds or time runs out.
wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.1
  done
}

# One attempt at a private X server with openbox; false when either does not come up.
try_start_x() {
  # Xvfb picks a free display itself, so parallel test runs never share one.
  : >"$E2E_TMP/display"
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$E2E_TMP/display" >"$E2E_TMP/xvfb.log" 2>&1 &
  started_pids+=($!)
  wait_for 30 grep -q . "$E2E_TMP/display" || return 1
  export DISPLAY=":$(head -n 1 "$E2E_TMP/display")"
  wait_for 30 xdpyinfo || return 1
  openbox >"$E2E_TMP/openbox.log" 2>&1 &
  started_pids+=($!)
  wait_for 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}

# A busy machine now and then loses a start; a second attempt on a new display settles it.
start_x() {
  local attempt
  for attempt in 1 2 3; do
    try_start_x && return 0
    echo "X start attempt $attempt failed on ${DISPLAY:-?}: $(cat "$E2E_TMP/xvfb.log" "$E2E_TMP/openbox.log" 2>/dev/null)" >&2
    e2e_cleanup
    started_pids=()
  done
  fail "no X server with a window manager after 3 attempts"
}

# Prints the id of a visible window with exactly this title (the newest one).
window_named() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1 | grep .
}

# Prints the ids of the visible windows with this title that are not the
# 640x480 main window: the message boxes titled with the application title.
boxes_titled() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    xdotool getwindowgeometry "$id" 2>/dev/null | grep -q 'Geometry: 640x480' || echo "$id"
  done | grep .
}

# focus_window <id>: makes the window the active one (the window manager's way first).
focus_window() {
  xdotool windowactivate "$1" 2>/dev/null
  wait_for 5 sh -c "[ \"\$(xdotool getactivewindow)\" = $1 ]" && return 0
  xdotool windowfocus "$1"
  wait_for 5 sh -c "[ \"\$(xdotool getwindowfocus)\" = $1 ]" || fail "cannot focus window $1"
}

# press_in_window <title> <key>: focuses the window and types the key through XTEST.
press_in_window() {
  local id
  id=$(window_named "$1") || fail "no window named '$1'"
  press_key_in "$id" "$2"
}

# press_key_in <id> <key>
press_key_in() {
  focus_window "$1"
  xdotool key --clearmodifiers "$2"
}

# wait_exit <pid> <seconds>: waits for a started process to end, sets exit_status.
wait_exit() {
  local pid=$1 seconds=$2
  wait_for "$seconds" sh -c "! kill -0 $pid" || fail "process $pid did not end within $seconds s"
  wait "$pid"
  exit_status=$?
}

# True when the screenshot has at least some pixels that are not black.
not_black() {
  local max
  max=$(convert "$1" -colorspace Gray -format '%[fx:maxima]' info:)
  awk -v m="$max" 'BEGIN { exit !(m > 0.05) }'
}

# A copy of the packaged installer in a fresh temporary folder, as on another machine, with
# a fresh home folder and the X server started. Sets E2E_TMP and dist; cleans up on exit.
start_with_package() {
  E2E_TMP=$(mktemp -d)
  trap 'e2e_cleanup; rm -rf "$E2E_TMP"' EXIT
  dist="$KLOSS_BUILD_DIR/dist"
  [ -x "$dist/installer" ] || fail "no packaged installer in $dist"
  cp -r "$dist" "$E2E_TMP/package"
  export HOME="$E2E_TMP/home" XDG_RUNTIME_DIR="$E2E_TMP/run"
  mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME QT_QPA_PLATFORM
  start_x
}
