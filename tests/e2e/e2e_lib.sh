# Shared helpers of the end-to-end scripts: a private X server with a window manager, waits on
# conditions with deadlines (never bare sleeps), windows found and focused before anything is
# typed into them, screenshots and their measures. Source it; it makes E2E_TMP, a work folder
# removed on exit together with every process registered in started_pids.

E2E_TMP=$(mktemp -d)
started_pids=()

e2e_cleanup() {
  local i
  for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do kill "${started_pids[$i]}" 2>/dev/null || true; done
  for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do wait "${started_pids[$i]}" 2>/dev/null || true; done
  started_pids=()
}
# The session bus is not among them: a failed X start (start_x) ends its processes, not the bus.
trap 'e2e_cleanup; end_session_bus; rm -rf "$E2E_TMP"' EXIT

# private_session: the programs under test run as for a user of their own: a fresh home and
# runtime folder, and a session bus of the script's (D-Bus's autolaunch would otherwise write
# ~/.dbus and leave daemons behind). Nothing of the desktop that runs the tests may reach them:
# its Wayland display (a box would open there), its bus, its session manager, its settings.
private_session() {
  export HOME="$E2E_TMP/home" XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  mkdir -p "$HOME" && mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  unset WAYLAND_DISPLAY SESSION_MANAGER AT_SPI_BUS_ADDRESS GDK_BACKEND SDL_VIDEODRIVER \
    XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
  start_session_bus
}

# start_session_bus: the script's own D-Bus session bus (DBUS_SESSION_BUS_ADDRESS), ended with
# the script; what it starts on demand (the accessibility bus) ends with it. Without dbus-daemon
# the address names a bus that is not there: clients fail at once and launch nothing.
start_session_bus() {
  [ -n "${E2E_BUS_PID:-}" ] && return 0
  if ! command -v dbus-daemon >/dev/null; then
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_TMP/no-bus"
    return 0
  fi
  : >"$E2E_TMP/bus"
  dbus-daemon --session --nofork --print-address=5 5>"$E2E_TMP/bus" >"$E2E_TMP/dbus.log" 2>&1 &
  E2E_BUS_PID=$!
  wait_for 10 grep -q . "$E2E_TMP/bus" || fail "no D-Bus session bus: $(cat "$E2E_TMP/dbus.log")"
  export DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$E2E_TMP/bus")"
}

end_session_bus() {
  [ -n "${E2E_BUS_PID:-}" ] || return 0
  kill "$E2E_BUS_PID" 2>/dev/null
  wait "$E2E_BUS_PID" 2>/dev/null
  E2E_BUS_PID=
}

# fail <message>: stops the script; keeps the last screen and shows the programs' logs.
fail() {
  echo "FAIL: $*" >&2
  local keep="${TMPDIR:-/tmp}/e2e_failure_$(basename "$0" .sh).png" log
  if [ -n "${DISPLAY:-}" ] && import -window root "$keep" 2>/dev/null; then
    echo "screen at failure: $keep" >&2
  fi
  for log in "$E2E_TMP"/*.log; do
    case $log in */xvfb.log | */openbox.log | */dbus.log | "$E2E_TMP/*.log") continue ;; esac
    sed "s|^|$(basename "$log" .log): |" "$log" | tail -n 40 >&2
  done
  exit 1
}

# wait_for <seconds> <command...>: polls the command until it succeeds; false when time runs out.
wait_for() {
  local seconds=$1; shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.1
  done
}

# wait_until <what> <seconds> <command...>: as wait_for, but a timeout fails the script.
wait_until() {
  local what=$1; shift
  wait_for "$@" || fail "no $what within $1 s"
}

# The private X server's screen size; the measuring scripts may ask for another.
E2E_SCREEN=${E2E_SCREEN:-1024x768}
E2E_DEPTH=${E2E_DEPTH:-24}  # bits per pixel of the screen
E2E_XVFB_ARGS=${E2E_XVFB_ARGS:-}  # more options for Xvfb, e.g. "-fakescreenfps 75"

# One attempt at a private X server (E2E_SCREEN) with openbox; false when either does not come up.
try_start_x() {
  # Xvfb picks a free display itself, so parallel test runs never share one.
  : >"$E2E_TMP/display"
  # shellcheck disable=SC2086  # E2E_XVFB_ARGS holds several words
  Xvfb -displayfd 5 ${E2E_XVFB_ARGS:-} -screen 0 "${E2E_SCREEN}x${E2E_DEPTH}" -nolisten tcp 5>"$E2E_TMP/display" >"$E2E_TMP/xvfb.log" 2>&1 &
  started_pids+=($!)
  wait_for 30 grep -q . "$E2E_TMP/display" || return 1
  export DISPLAY=":$(head -n 1 "$E2E_TMP/display")"
  wait_for 30 xdpyinfo || return 1
  # Without a window manager a full-screen window keeps its first size under Xvfb.
  openbox >"$E2E_TMP/openbox.log" 2>&1 &
  local wm=$!
  started_pids+=($wm)
  wait_for 30 wm_ready "$wm" && alive "$wm"
}

# wm_ready <pid>: the window manager has announced itself, or has already given up (then true
# too, so that a failed start is not waited out).
wm_ready() { ! alive "$1" || xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; }

# start_x: a busy machine now and then loses a start; a further attempt on a new display settles it.
start_x() {
  local attempt
  for attempt in 1 2 3; do
    try_start_x && return 0
    echo "X start attempt $attempt failed on ${DISPLAY:-?}: $(cat "$E2E_TMP/xvfb.log" "$E2E_TMP/openbox.log" 2>/dev/null)" >&2
    e2e_cleanup
  done
  fail "no X server with a window manager after 3 attempts"
}

# ---- compositors ----

# compositor_owner: prints the window that owns the screen's compositing selection
# (_NET_WM_CM_S0); false while no compositor owns it. Built on first use.
compositor_owner() {
  if [ ! -x "$E2E_TMP/compositor_owner" ]; then
    cc -O2 "$KLOSS_SOURCE_DIR/tests/e2e/compositor_owner.c" -o "$E2E_TMP/compositor_owner" -lX11 ||
      fail "cannot build the compositor probe"
  fi
  "$E2E_TMP/compositor_owner"
}

# start_picom [options...]: picom composites the screen (beside the window manager) with these
# options (by default the xrender backend in step with the blanks); sets PICOM_PID once it
# owns the compositing selection. Skips the script (77) where picom is not installed.
start_picom() {
  command -v picom >/dev/null || { echo "SKIP: no picom"; exit 77; }
  [ $# -gt 0 ] || set -- --experimental-backends --backend xrender --vsync
  picom --config /dev/null "$@" >>"$E2E_TMP/picom.log" 2>&1 &
  PICOM_PID=$!
  started_pids+=($PICOM_PID)
  wait_until "picom owning the compositing selection" 20 compositor_owner
}

# start_xfwm4 [options...]: xfwm4 replaces the window manager, its compositor on (its default
# vblank mode); waits until it manages the screen and composites it. Skips (77) without xfwm4.
start_xfwm4() {
  command -v xfwm4 >/dev/null || { echo "SKIP: no xfwm4"; exit 77; }
  xfwm4 --replace --compositor=on "$@" >>"$E2E_TMP/xfwm4.log" 2>&1 &
  XFWM4_PID=$!
  started_pids+=($XFWM4_PID)
  wait_until "xfwm4 owning the compositing selection" 20 compositor_owner
  wait_until "xfwm4 managing the screen" 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}

# windows_titled <title>: the ids (decimal, as xdotool prints them) of the viewable windows with
# exactly this title, oldest first. Read from the window tree: xdotool's search misses windows
# without a class, as SDL's message boxes are.
windows_titled() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | grep -F " \"$1\": " | awk '{ print $1 }'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && echo $((id))
  done | sort -n | grep .
}

# window_named <title>: the id of a visible window with exactly this title (the newest one).
window_named() { windows_titled "$1" | tail -n 1 | grep .; }

# window_of <pid>: the id of a visible window of that process.
window_of() {
  xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n 1 | grep .
}

# boxes_titled <title> <main window size>: the ids of the visible windows with this title that
# are not the main window (of that size, e.g. 640x480): the message boxes of the program.
boxes_titled() {
  local id
  for id in $(windows_titled "$1"); do
    xdotool getwindowgeometry "$id" 2>/dev/null | grep -q "Geometry: $2\$" || echo "$id"
  done | grep .
}

# focus_window <id>: makes the window the active one (the window manager's way first).
focus_window() {
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
  xdotool windowactivate "$1" 2>/dev/null
  wait_for 5 sh -c "[ \"\$(xdotool getactivewindow)\" = $1 ]" && return 0
  xdotool windowfocus "$1"
  wait_for 5 sh -c "[ \"\$(xdotool getwindowfocus)\" = $1 ]" || fail "cannot focus window $1"
}

# press_key_in <id> <key...>: focuses the window, then types the keys through XTEST.
press_key_in() {
  local id=$1; shift
  focus_window "$id"
  xdotool key --clearmodifiers "$@"
}

# press_in_window <title> <key...>
press_in_window() {
  local title=$1 id; shift
  id=$(window_named "$title") || fail "no window named '$title'"
  press_key_in "$id" "$@"
}

# alive <pid>: the process runs (and is not a zombie).
alive() { kill -0 "$1" 2>/dev/null && [ "$(ps -o stat= -p "$1" | cut -c1)" != Z ]; }

# wait_exit <pid> <seconds>: waits for a started process to end; sets exit_status.
wait_exit() {
  local pid=$1 seconds=$2
  wait_for "$seconds" eval "! alive $pid" || fail "process $pid did not end within $seconds s"
  exit_status=0
  wait "$pid" || exit_status=$?
}

# shot <name>: a screenshot of the whole screen as $E2E_TMP/<name>.png.
shot() { import -window root "$E2E_TMP/$1.png" 2>/dev/null; }

# mean <name> <WxH+X+Y>: average brightness 0..1 of a region of a screenshot.
mean() { convert "$E2E_TMP/$1.png" -crop "$2" +repage -colorspace Gray -format "%[fx:mean]" info:; }

# not_black <name>: the screenshot has some pixels that are not black.
not_black() { above 0.05 "$(convert "$E2E_TMP/$1.png" -colorspace Gray -format '%[fx:maxima]' info:)"; }

# above <limit> <value>, below <limit> <value>: numeric tests on the measures.
above() { awk -v l="$1" -v v="$2" 'BEGIN { exit !(v + 0 > l + 0) }'; }
below() { awk -v l="$1" -v v="$2" 'BEGIN { exit !(v + 0 < l + 0) }'; }

# differ <a> <b> <WxH+X+Y>: the number of pixels that differ between two screenshots in a region.
differ() {
  convert "$E2E_TMP/$1.png" -crop "$3" +repage "$E2E_TMP/da.png"
  convert "$E2E_TMP/$2.png" -crop "$3" +repage "$E2E_TMP/db.png"
  compare -metric AE "$E2E_TMP/da.png" "$E2E_TMP/db.png" null: 2>&1 | cut -d' ' -f1 || true
}

# ---- the game ----

# Regions of the game's screen at 1024x768 (its 640x480 scaled by 1.6), as WxH+X+Y for mean and differ.
LOGO=388x168+318+416     # lower part of the menu logo, game (199,260)..(441,365), clear of status texts
STRIP=1024x80+0+688      # status strip, game y 430..479
BRICKS=1024x224+0+24     # brick grid, game y 15..154
FIELD=1024x384+0+256     # between the grid and the bat, game y 160..399
MENU_TEXT=1024x120+0+72  # the menu's three lines, game y 45..120
BAT_ROW=672              # screen y through the bat's middle, game y 420
# menu_shown [name]: the menu is up in a new screenshot (default name "menu"): its logo lit, its
# status strip black. Both are needed: until the game's first frame the screen may show the
# desktop behind the window (Xvfb's grey weave), as bright in the logo's place.
menu_shown() {
  local name=${1:-menu}
  shot "$name" && above 0.05 "$(mean "$name" "$LOGO")" && below 0.01 "$(mean "$name" "$STRIP")"
}
# The serve screen is up: its status strip is lit.
serving_shown() { shot serving && above 0.2 "$(mean serving "$STRIP")"; }

# Where the 640x480 picture lies on the screen, for scripts whose screen is not 1024x768 or whose
# picture is letterboxed: PX PY PW PH (the whole 1024x768 screen unless a script sets them).
PX=0 PY=0 PW=1024 PH=768
gy() { echo $((PY + $1 * PH / 480)); }
gx() { echo $((PX + $1 * PW / 640)); }
# strip_in_picture <shot>: the status strip (game y 430..479) is lit within the picture.
strip_in_picture() {
  local top bottom
  top=$(gy 432) bottom=$(gy 478)
  above 0.2 "$(mean "$1" "$((PW - 8))x$((bottom - top))+$((PX + 4))+$top")"
}
# bat_centre <shot>: the middle of the bright run on the bat's middle row (game y 422), in screen x.
bat_centre() {
  convert "$E2E_TMP/$1.png" -crop "${PW}x1+$PX+$(gy 422)" +repage -colorspace Gray -depth 8 txt:- |
    awk -F'[,:() ]+' -v px="$PX" '/^[0-9]/ { if ($3 + 0 > 60) { if (l == "") l = $1; r = $1 } }
      END { if (l == "") exit 1; printf "%d\n", px + (l + r) / 2 }'
}
# bat_under <x>: a screenshot shows the bat's middle within 4 pixels of screen x.
bat_under() {
  local centre
  shot bat && centre=$(bat_centre bat) && [ "$centre" -ge $(($1 - 4)) ] && [ "$centre" -le $(($1 + 4)) ] ||
    { echo "bat at ${centre:-none}, pointer at $1" >"$E2E_TMP/bat.log"; return 1; }
}

# ---- watching frames from another X client ----

# build_blank_watch: the watcher (blank_watch.c: blanks from Present, frames from Damage, the
# pointer moved by XTest) as $E2E_TMP/blank_watch.
build_blank_watch() {
  local libs
  libs=$(pkg-config --cflags --libs xcb xcb-present xcb-damage xcb-xtest) || fail "no xcb development files"
  # shellcheck disable=SC2086
  cc -O2 "$KLOSS_SOURCE_DIR/tests/e2e/blank_watch.c" -o "$E2E_TMP/blank_watch" $libs -lpthread ||
    fail "cannot build the watcher"
}
# figure <watch> <name>: one figure the watcher printed into $E2E_TMP/<watch>.txt.
figure() { sed -n "s/^$2=//p" "$E2E_TMP/$1.txt"; }
# within <watch> <name> <low> <high>: that figure is there and within the bounds.
within() { awk -v v="$(figure "$1" "$2")" -v lo="$3" -v hi="$4" 'BEGIN { exit !(v != "" && v + 0 >= lo && v + 0 <= hi) }'; }

# game_folder: a new folder with the program and its wave files, as the installer lays it out;
# prints its path.
game_folder() {
  local dir
  dir=$(mktemp -d "$E2E_TMP/game.XXXX")
  cp "$KLOSS_BUILD_DIR/game/klossbana" "$KLOSS_BUILD_DIR"/game/*.wav "$dir/"
  echo "$dir"
}

# start_game <folder> [env assignments...]: starts the game there (log in $E2E_TMP/game.log)
# and sets GAME_PID.
start_game() {
  local dir=$1; shift
  (cd "$dir" && exec env SDL_AUDIODRIVER=dummy "$@" ./klossbana) >"$E2E_TMP/game.log" 2>&1 &
  GAME_PID=$!
  started_pids+=($GAME_PID)
}

# game_window: the id of the game's full-screen window.
game_window() {
  local id
  id=$(window_of "$GAME_PID") || return 1
  xdotool getwindowgeometry "$id" 2>/dev/null | grep -q "Geometry: $E2E_SCREEN\$" && echo "$id"
}

# wait_game_window: waits until the game fills the screen.
wait_game_window() { wait_until "full-screen game window" 20 game_window; }

# game_key <key...>: focuses the game's window, then types into it.
game_key() {
  local id
  id=$(game_window) || fail "the game shows no full-screen window"
  press_key_in "$id" "$@"
}

# game_boxes: the game's error boxes (windows titled Klossbana that do not fill the screen).
game_boxes() { boxes_titled Klossbana "$E2E_SCREEN"; }

# ---- the installer ----

# need_glib_python: sets python to a python3 with GLib's introspection (what desktops load menus
# with), or skips the script (status 77) where there is none.
need_glib_python() {
  local candidate
  python=
  for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c 'import gi; gi.require_version("Gio", "2.0")' 2>/dev/null; then python=$candidate; break; fi
  done
  if [ -z "$python" ]; then
    echo "SKIP: no python3 with GLib's introspection (python3-gi, gir1.2-glib-2.0)"
    exit 77
  fi
}

# start_with_package: a copy of the packaged installer in a fresh folder, as on another machine,
# in the script's fresh home (private_session), and the X server started. Sets dist (the build's
# package) and package (the copy).
start_with_package() {
  dist="$KLOSS_BUILD_DIR/dist"
  [ -x "$dist/installer" ] || fail "no packaged installer in $dist"
  package="$E2E_TMP/package"
  cp -r "$dist" "$package"
  unset QT_QPA_PLATFORM
  start_x
}

# start_installer: starts the package's installer from its folder (the script names its picture
# relatively; log in $E2E_TMP/installer.log) and sets INSTALLER_PID.
start_installer() {
  (cd "$package" && exec ./installer) >"$E2E_TMP/installer.log" 2>&1 &
  INSTALLER_PID=$!
  started_pids+=($INSTALLER_PID)
}

INSTALL_DIALOG="Då var det dags att installera..."

# big_background <file.jpg>: an 8000x6000 photo-like JPEG, the heavy background of the start-up
# measures.
big_background() {
  convert -size 1000x750 plasma:fractal -blur 0x1 -resize 8000x6000! -attenuate 0.4 +noise Gaussian \
    -quality 90 "$1" || fail "ImageMagick could not make the picture"
}

# installer_box: the first message box of the installer (titled like its 640x480 main window).
installer_box() { boxes_titled Klossbana 640x480 | head -n 1; }

# answer_installer_box <what>: waits for a message box and presses Return in it.
answer_installer_box() {
  wait_until "$1" 30 installer_box
  press_key_in "$(installer_box)" Return
}

# install_through_dialog <what>: starts the package's installer, presses "Installera" in its
# dialog, answers the closing message and fails unless the installer ends with status 0.
install_through_dialog() {
  start_installer
  wait_until "install dialog ($1)" 30 window_named "$INSTALL_DIALOG"
  press_in_window "$INSTALL_DIALOG" Return
  answer_installer_box "closing message ($1)"
  wait_exit "$INSTALLER_PID" 30
  [ "$exit_status" -eq 0 ] || fail "$1: installer exit status $exit_status ($(cat "$E2E_TMP/installer.log"))"
}

private_session
