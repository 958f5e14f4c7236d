# Helpers for the game's end-to-end scripts: an Xvfb display with openbox, a game folder,
# screenshots and waits on conditions with deadlines. Everything started here is stopped by PID.

SHOTS=$(mktemp -d)
PIDS=()
GAME_PID=

cleanup() {
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null || true
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill "${PIDS[$i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$SHOTS" ${GAME_DIR:+"$GAME_DIR"}
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$SHOTS/last.png" ] && cp "$SHOTS/last.png" "${TMPDIR:-/tmp}/game_e2e_failure.png" && echo "last screen: ${TMPDIR:-/tmp}/game_e2e_failure.png" >&2
  [ -n "${GAME_DIR:-}" ] && [ -f "$GAME_DIR/game.log" ] && sed 's/^/game: /' "$GAME_DIR/game.log" >&2
  exit 1
}

# wait_for <what> <seconds> <condition>: polls the condition until it holds or time runs out.
wait_for() {
  local what=$1 seconds=$2 condition=$3 deadline=$((SECONDS + $2))
  until eval "$condition"; do
    [ $SECONDS -lt $deadline ] || fail "no $what within $seconds s"
    sleep 0.1
  done
}

e2e_start_x() {
  exec 5> "$SHOTS/display"
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp > "$SHOTS/xvfb.log" 2>&1 &
  PIDS+=($!)
  wait_for "X display" 10 '[ -s "$SHOTS/display" ]'
  exec 5>&-
  export DISPLAY=":$(head -n1 "$SHOTS/display")"
  openbox > "$SHOTS/openbox.log" 2>&1 &
  PIDS+=($!)
  # Without a window manager a full-screen window keeps its first size under Xvfb.
  wait_for "window manager" 10 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
}

# GAME_DIR: a new folder with the program and its wave files, as the installer lays it out.
e2e_game_folder() {
  GAME_DIR=$(mktemp -d)
  cp "$KLOSS_BUILD_DIR/game/klossbana" "$KLOSS_BUILD_DIR"/game/*.wav "$GAME_DIR/"
}

e2e_start_game() {
  cd "$1"
  SDL_AUDIODRIVER=dummy ./klossbana > "$1/game.log" 2>&1 &
  GAME_PID=$!
  cd - > /dev/null
  wait_for "game window" 15 'xwininfo -root -tree | grep -q "\"Klossbana\": (\"klossbana\".*1024x768+0+0"'
}

alive() { kill -0 "$GAME_PID" 2>/dev/null && [ "$(ps -o stat= -p "$GAME_PID" | cut -c1)" != Z ]; }

# shot <name>: a screenshot of the whole screen.
shot() {
  import -window root "$SHOTS/$1.png" 2> /dev/null || return 1
  cp "$SHOTS/$1.png" "$SHOTS/last.png"
}

# mean <name> <WxH+X+Y>: average brightness 0..1 of a region.
mean() { convert "$SHOTS/$1.png" -crop "$2" +repage -colorspace Gray -format "%[fx:mean]" info:; }

# above <limit> <value>, below <limit> <value>: numeric tests on the brightness figures.
above() { awk -v l="$1" -v v="$2" 'BEGIN { exit !(v + 0 > l + 0) }'; }
below() { awk -v l="$1" -v v="$2" 'BEGIN { exit !(v + 0 < l + 0) }'; }

# differ <a> <b> <WxH+X+Y>: number of pixels that differ in a region.
differ() {
  convert "$SHOTS/$1.png" -crop "$3" +repage "$SHOTS/da.png"
  convert "$SHOTS/$2.png" -crop "$3" +repage "$SHOTS/db.png"
  compare -metric AE "$SHOTS/da.png" "$SHOTS/db.png" null: 2>&1 | cut -d' ' -f1 || true
}

# Error boxes are further windows with the application title; the game window fills the screen.
no_error_box() {
  local boxes
  boxes=$(xwininfo -root -tree | grep '"Klossbana"' | grep -v '1024x768+0+0' || true)
  [ -z "$boxes" ] || fail "an error box is shown: $boxes"
}
