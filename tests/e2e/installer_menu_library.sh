#!/usr/bin/env bash
# One desktop's own menu library (MENU_LIBRARY: garcon for Xfce, gmenu for GNOME Flashback, cmenu
# for Cinnamon, matemenu for MATE, kservice for KDE, qtxdg for LXQt) after real installs of the
# package: the game is listed under Games and starts as that desktop's menu starts it, running the
# installed program in its folder. After a first install, a reinstall, a reinstall into another
# folder (the entry then starts the new one) and in a home whose path holds ' ' and '%'.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}" "${MENU_LIBRARY:?}"
. "$(dirname "$0")/e2e_lib.sh"
need_glib_python
. "$(dirname "$0")/menus_lib.sh"

if ! menu_library_ready "$MENU_LIBRARY"; then
  echo "SKIP: the menu library $MENU_LIBRARY cannot be asked here (see tools/deps.sh)"
  exit 77
fi

start_with_package
export SDL_AUDIODRIVER=dummy

# listed_and_started <what> <install folder>: installed, listed under Games with the folder as
# Path and an Exec without '%', started there.
listed_and_started() {
  local entry="$HOME/.local/share/applications/$ENTRY_ID"
  desktop-file-validate "$entry" || fail "$1: the menu entry is not valid"
  menu_query "$MENU_LIBRARY" launch || fail "$1: $MENU_LIBRARY: $out"
  [ "$(sed -n 's/^path=//p' <<<"$out")" = "$2/" ] || fail "$1: $MENU_LIBRARY reads Path as: $out"
  [[ "$(sed -n 's/^exec=//p' <<<"$out")" != *%* ]] || fail "$1: $MENU_LIBRARY reads an Exec with '%': $out"
  started_in "$2" "$MENU_LIBRARY after the $1"
}

install_through_dialog "first install"
listed_and_started "first install" "$HOME/.local/opt/Klossbana"

install_through_dialog "reinstall"
listed_and_started "reinstall" "$HOME/.local/opt/Klossbana"

set_script_key Init FolderName "Klossbana andra"
install_through_dialog "reinstall into another folder"
listed_and_started "reinstall into another folder" "$HOME/.local/opt/Klossbana andra"

set_script_key Init FolderName Klossbana
export HOME="$E2E_TMP/hem 100%d"
mkdir -p "$HOME"
install_through_dialog "install under a home with ' ' and '%'"
listed_and_started "install under a home with ' ' and '%'" "$HOME/.local/opt/Klossbana"
echo "PASS: $MENU_LIBRARY lists the game under Games and starts it in its folder: first install, reinstall, another folder, a home with ' ' and '%'"
