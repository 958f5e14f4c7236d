#!/usr/bin/env bash
# A menu that is already running sees the game once it is installed. RUNNING_MENU names it:
# glib (the default) is a GLib process started before the installer that watches with
# Gio.AppInfoMonitor and lists again on each "changed", as GNOME Shell and Budgie do, in a home
# without even an applications folder; garcon loads Xfce's menu anew on each "reload-required",
# as Xfce's panel does, where the applications folder is there when it starts. Within 2 s of the
# installer's end it must list the game's entry: after a first install, after a reinstall that
# changes its tooltip (with the new one) and after a reinstall into another folder (with the new
# folder, which the game is started in).
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

need_glib_python
. "$(dirname "$0")/menus_lib.sh"
running_menu=${RUNNING_MENU:-glib}
if [ "$running_menu" = garcon ] && ! menu_library_ready garcon; then
  echo "SKIP: no garcon for python3-gi (gir1.2-garcon-1.0) or no Xfce menu file"
  exit 77
fi

start_with_package
applications="$HOME/.local/share/applications"
if [ "$running_menu" = garcon ]; then
  mkdir -p "$applications"
else
  [ ! -e "$applications" ] || fail "the fresh home already has $applications"
fi

# The running menu: one line per listing, "<listing number> <id> <Path>|<tooltip>" for our entry.
listings="$E2E_TMP/listings.txt"
"$python" -u "$menus_dir/running_menu.py" "$running_menu" "$ENTRY_ID" >"$listings" 2>"$E2E_TMP/menu.log" &
started_pids+=($!)
wait_until "first listing of the running menu" 10 grep -q '^1 ' "$listings"

# listed_with <Path>|<tooltip>: the running menu's latest listing holds the entry so.
listed_with() { tail -n 1 "$listings" | grep -qxF -- "$(tail -n 1 "$listings" | cut -d' ' -f1) $ENTRY_ID $1"; }

# 1. A first install.
set_script_key ShortCut Comment "Första kommentaren"
install_through_dialog "first install"
wait_for 2 listed_with "$HOME/.local/opt/Klossbana/|Första kommentaren" ||
  fail "2 s after the first install the running menu does not list the game: $(tail -n 3 "$listings")"

# 2. A reinstall over it, with another tooltip: the running menu must read the new entry.
set_script_key ShortCut Comment "Andra kommentaren"
install_through_dialog "reinstall"
wait_for 2 listed_with "$HOME/.local/opt/Klossbana/|Andra kommentaren" ||
  fail "2 s after the reinstall the running menu lists $(tail -n 1 "$listings"), not the new entry"

# 3. A reinstall into another folder: the running menu must start the game from there.
set_script_key Init FolderName "Klossbana andra"
install_through_dialog "reinstall into another folder"
wait_for 2 listed_with "$HOME/.local/opt/Klossbana andra/|Andra kommentaren" ||
  fail "2 s after the reinstall into another folder the running menu lists $(tail -n 1 "$listings")"

# Nothing of the installer stays beside the menu folder and the entry.
[ "$(ls -A "$applications" | tr '\n' ' ')" = "Klossbana $ENTRY_ID " ] ||
  fail "left in $applications: $(ls -A "$applications")"
echo "PASS: a running $running_menu menu lists the game within 2 s of a first install, a reinstall and a reinstall into another folder"
