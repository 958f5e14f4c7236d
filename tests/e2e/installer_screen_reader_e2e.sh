#!/usr/bin/env bash
# The packaged installer as a screen reader (Orca) meets it: on a D-Bus session with the
# accessibility bus switched on, as a desktop does for a screen reader, installer_screen_reader.py
# reads the installer through AT-SPI and installs with keys alone, under a parent folder chosen in
# the directory chooser (entering a folder named in Latin-1 on the way). Then the game must be
# installed there, its menu entry naming it.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

python=/usr/bin/python3
if ! "$python" -c 'import pyatspi' 2>/dev/null; then
  echo "SKIP: no python3 with AT-SPI (python3-pyatspi)"
  exit 77
fi
if ! command -v dbus-daemon gdbus >/dev/null || [ ! -f /usr/share/dbus-1/services/org.a11y.Bus.service ]; then
  echo "SKIP: no D-Bus session bus or no accessibility bus (dbus-daemon, libglib2.0-bin, at-spi2-core)"
  exit 77
fi

start_with_package
start_session_bus
# What the desktop does when a screen reader runs: toolkits then speak AT-SPI.
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
  --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null ||
  fail "the accessibility bus cannot be switched on"

# A folder an old system named in Latin-1, beside the package: the chooser must list and enter it.
mkdir "$E2E_TMP/sp"$'\xe5'"r" || fail "cannot make a folder named in Latin-1"
start_installer
wait_until "install dialog" 30 window_named "$INSTALL_DIALOG"
focus_window "$(window_named "$INSTALL_DIALOG")"
# The chooser starts in the folder the installer was started from, the package; one up is E2E_TMP.
"$python" "$(dirname "$0")/installer_screen_reader.py" "$INSTALLER_PID" "$E2E_TMP" >"$E2E_TMP/reader.log" 2>&1 ||
  fail "$(cat "$E2E_TMP/reader.log")"
cat "$E2E_TMP/reader.log"
wait_exit "$INSTALLER_PID" 30
[ "$exit_status" -eq 0 ] || fail "installer exit status $exit_status ($(cat "$E2E_TMP/installer.log"))"

install_dir="$E2E_TMP/Klossbana"
[ -x "$install_dir/klossbana" ] || fail "the game is not installed in $install_dir"
cmp -s "$dist/klossbana" "$install_dir/klossbana" || fail "the installed game differs from the package's"
desktop="$HOME/.local/share/applications/Klossbana-Klossbana.desktop"
grep -qxF "Path=$install_dir/" "$desktop" && grep -qxF 'Exec=sh -c "exec ./klossbana"' "$desktop" ||
  fail "the menu entry does not start $install_dir/klossbana: $(cat "$desktop")"
[ ! -e "$HOME/.local/opt/Klossbana" ] || fail "the game went to the default folder, not the chosen one"
echo "PASS: a screen reader hears every control; keys alone install the game where they chose"
