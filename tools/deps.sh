#!/usr/bin/env bash
# Makes sure the Debian packages the project needs are present.
# As root it installs what is missing with apt-get; otherwise it prints the line to run.
set -euo pipefail

BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libfontconfig-dev libx11-dev fonts-liberation
  libxcb-present-dev libxcb-shm0-dev libxcb-xfixes0-dev libxcb-composite0-dev
  libwayland-dev  # the game's own buffers for windows on SDL's Wayland driver
  wayland-protocols  # presentation-time, whose client code wayland-scanner makes at build time
  qt6-base-dev qt6-svg-dev libjpeg-dev libwmf-dev libemf2svg-dev
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  patchelf xz-utils
)
TEST_PACKAGES=(
  clang libclang-rt-14-dev
  xvfb xauth xdotool imagemagick openbox x11-utils libxcb-damage0-dev libxcb-xtest0-dev
  liblnk-utils desktop-file-utils fonts-dejavu-core procps libglib2.0-bin python3-gi gir1.2-glib-2.0 btrfs-progs
  debootstrap
  dbus-daemon at-spi2-core python3-pyatspi
  zenity dbus-x11  # what a desktop has: SDL's other box program, D-Bus's autolaunch; the tests must pass beside them
  pulseaudio pulseaudio-utils  # a real sound server for the game's sound at rest and awake
  xserver-xephyr x11-xserver-utils  # a nested X server whose screen changes size (xrandr)
  # Each desktop's own menu library with its menu file: Xfce, GNOME Flashback, Cinnamon, MATE,
  # KDE (KService and its cache builder) and LXQt (libqtxdg), asked about the installed game.
  gir1.2-garcon-1.0 gir1.2-gmenu-3.0 gnome-menus gir1.2-cmenu-3.0 gir1.2-matemenu-2.0 mate-menus
  libkf5service-bin libkf5service-dev libqt5xdg-dev lxmenu-data
  picom xfwm4  # compositors: frames shown at their blank when the window is composited
  weston  # a real Wayland compositor (its x11 backend, nested in Xvfb) for SDL's Wayland driver
)

want=("${BUILD_PACKAGES[@]}")
[ "${1:-}" = test ] && want+=("${TEST_PACKAGES[@]}")

missing=()
for p in "${want[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
