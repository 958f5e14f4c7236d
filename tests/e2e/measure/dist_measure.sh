#!/usr/bin/env bash
# Start-up of the package in the minimal Debian 12 (dist_lib.sh; Debian 13 with DEBIAN_RELEASE=trixie)
# against the build's own programs on this machine, runs interleaved (not a test; figures for the
# notes), medians:
# - the installer from its start to its dialog on screen, with an 8000x6000 photo-like background;
# - the installed game from its start to its first menu frame (the second frame it presents).
# Needs root. Usage: [KLOSS_BUILD_DIR=build] [DEBIAN_RELEASE=trixie] tests/e2e/measure/dist_measure.sh [runs]
set -uo pipefail
. "$(dirname "$0")/measure_lib.sh"
. "$MEASURE_DIR/../dist_lib.sh"
runs=${1:-7}

make_root
mount_root
fresh_user
copy_package "$ROOT_PACKAGE"

# The timer and the frame stamp of installer_start_bench.sh and game_measure.sh, built here, used
# inside the system and outside alike.
cc -O2 -o "$ROOT/usr/local/bin/window-timer" "$MEASURE_DIR/installer_window_timer.c" -lX11 || fail "cannot build the timer"
cc -shared -fPIC -O2 "$MEASURE_DIR/present_stamp.c" -o "$ROOT/usr/local/lib/stamp.so" -ldl || fail "cannot build the stamp"

echo "making the 8000x6000 background..."
big_background "$E2E_TMP/big.jpg"
cp "$E2E_TMP/big.jpg" "$ROOT$ROOT_PACKAGE/"
sed -i 's/^Background=.*/Background=big.jpg/' "$ROOT$ROOT_PACKAGE/Install.inf"
chmod -R a+rX "$ROOT$ROOT_PACKAGE"

# The build's own programs, linked to this machine's libraries and Qt plugins: the installer in a
# copy of the package without its Qt settings, the game in a folder with the shipped levels.
baseline="$E2E_TMP/baseline"
mkdir -p "$baseline/game"
cp -a "$ROOT$ROOT_PACKAGE" "$baseline/installer"
rm -r "$baseline/installer/qt.conf" "$baseline/installer/plugins"
cp "$KLOSS_BUILD_DIR/installer/installer" "$baseline/installer/installer"
cp "$KLOSS_BUILD_DIR/game/klossbana" "$KLOSS_SOURCE_DIR"/assets/sounds/*.wav "$KLOSS_SOURCE_DIR"/assets/levels/*.lvl "$baseline/game/"
export HOME="$E2E_TMP/home" XDG_RUNTIME_DIR="$E2E_TMP/run"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

start_x
# Installed through the dialog, as a user would.
start_as_user installer "cd $ROOT_PACKAGE && exec ./installer"
wait_until "install dialog" 60 window_named "$INSTALL_DIALOG"
press_in_window "$INSTALL_DIALOG" Return
answer_installer_box "closing message"
wait_exit "$USER_PID" 30
install_dir="/home/$ROOT_USER/.local/opt/Klossbana"
[ -x "$ROOT$install_dir/klossbana" ] || fail "nothing installed"

# first_frame <log>: milliseconds from the start stamp in the log's first line to the second present.
first_frame() {
  wait_for 20 sh -c "[ \$(grep -c PRESENT '$1') -ge 2 ]" || fail "no first frame ($(cat "$1"))"
  echo $(($(grep PRESENT "$1" | sed -n 2p | cut -d' ' -f2) - $(head -n 1 "$1")))
}
game_here() {
  date +%s%3N >"$E2E_TMP/stamp.log"
  (cd "$baseline/game" && exec env SDL_AUDIODRIVER=dummy LD_PRELOAD="$ROOT/usr/local/lib/stamp.so" ./klossbana) 2>>"$E2E_TMP/stamp.log" &
  local pid=$!
  first_frame "$E2E_TMP/stamp.log"
  kill_tree $pid
}
game_inside() {
  date +%s%3N >"$E2E_TMP/stamp.log"
  start_as_user inside "cd $install_dir && exec ./klossbana 2>>/tmp/stamp.log" SDL_AUDIODRIVER=dummy LD_PRELOAD=/usr/local/lib/stamp.so
  local pid=$USER_PID
  wait_for 20 sh -c "[ \$(grep -c PRESENT '$ROOT/tmp/stamp.log' 2>/dev/null) -ge 2 ]"
  cat "$ROOT/tmp/stamp.log" >>"$E2E_TMP/stamp.log"
  rm -f "$ROOT/tmp/stamp.log"
  first_frame "$E2E_TMP/stamp.log"
  kill_tree $pid
}
installer_here() { (cd "$baseline/installer" && "$ROOT/usr/local/bin/window-timer" "$INSTALL_DIALOG" ./installer); }
installer_inside() { as_user "cd $ROOT_PACKAGE && exec window-timer '$INSTALL_DIALOG' ./installer"; }

median() { sort -n | awk '{ a[NR] = $1 } END { printf "median %s (min %s, max %s, %d runs)", a[int((NR + 1) / 2)], a[1], a[NR], NR }'; }
for what in game_here game_inside installer_here installer_inside; do : >"$E2E_TMP/$what.times"; done
for i in $(seq "$runs"); do
  for what in game_here game_inside installer_here installer_inside; do
    t=$($what) || fail "$what: run $i failed"
    echo "$t" >>"$E2E_TMP/$what.times"
    sleep 0.5
  done
done
echo "game, start to first menu frame (ms): build's program here $(median <"$E2E_TMP/game_here.times");" \
  "installed package in the minimal system $(median <"$E2E_TMP/game_inside.times")"
echo "installer, start to dialog with 8000x6000 background (ms): build's program here" \
  "$(median <"$E2E_TMP/installer_here.times"); package in the minimal system $(median <"$E2E_TMP/installer_inside.times")"
