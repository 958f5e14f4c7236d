#!/usr/bin/env bash
# A Wayland session's settings for every program: QT_QPA_PLATFORM=wayland (Sway and Hyprland
# users set it), and a session type of wayland with no platform named, where Qt picks Wayland
# itself. The package carries only Qt's xcb platform; under Xvfb with no Wayland display the
# packaged installer must still show its dialog and install the game each time.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

start_with_package
export WAYLAND_DISPLAY=wayland-kloss-none
for setting in "QT_QPA_PLATFORM=wayland" "QT_QPA_PLATFORM=wayland-egl;wayland" \
  "XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway"; do
  rm -rf "$HOME/.local"
  unset QT_QPA_PLATFORM XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
  for assignment in $setting; do export "${assignment?}"; done
  install_through_dialog "$setting"
  [ -x "$HOME/.local/opt/Klossbana/klossbana" ] || fail "$setting: the game is not installed"
  [ -f "$HOME/.local/share/applications/Klossbana-Klossbana.desktop" ] || fail "$setting: no menu entry"
done
echo "PASS: the packaged installer starts and installs under a Wayland session's platform settings"
