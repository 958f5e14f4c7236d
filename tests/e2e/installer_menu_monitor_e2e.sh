#!/usr/bin/env bash
# A menu that is already running sees the game once it is installed: a GLib process started
# before the installer watches the applications with Gio.AppInfoMonitor and lists them again
# on each "changed", as GNOME Shell and Budgie do. Within 2 s of the installer's end it must
# list the game's entry: after a first install, and after a reinstall that changes the entry
# (its tooltip), with the new tooltip.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

need_glib_python

start_with_package
export XDG_DATA_HOME="$HOME/.local/share"
applications="$XDG_DATA_HOME/applications"
entry_id=Klossbana-Klossbana.desktop

# The running menu: one line per listing, "<listing number> <id> <tooltip>" for our entry.
listings="$E2E_TMP/listings.txt"
"$python" -u - "$entry_id" >"$listings" 2>"$E2E_TMP/menu.log" <<'PY' &
import sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

wanted = sys.argv[1]
count = 0

def listing(*_):
    global count
    count += 1
    # Listing again is also what re-arms the monitor for its next "changed".
    for info in Gio.AppInfo.get_all():
        if info.get_id() == wanted:
            print(count, wanted, info.get_description() or "")
            return
    print(count, "-")

monitor = Gio.AppInfoMonitor.get()
monitor.connect("changed", listing)
listing()
GLib.MainLoop().run()
PY
started_pids+=($!)
wait_until "first listing of the running menu" 10 grep -q '^1 ' "$listings"

# listed_with <tooltip>: the running menu's latest listing holds the entry with that tooltip.
listed_with() { tail -n 1 "$listings" | grep -qxF -- "$(tail -n 1 "$listings" | cut -d' ' -f1) $entry_id $1"; }

set_comment() { sed -i "/^\[ShortCut\]/,/^\[/ s|^Comment=.*|Comment=$1|" "$package/Install.inf"; }

# 1. A first install: the applications folder does not even exist before it.
[ ! -e "$applications" ] || fail "the fresh home already has $applications"
set_comment "Första kommentaren"
install_through_dialog "first install"
wait_for 2 listed_with "Första kommentaren" ||
  fail "2 s after the first install the running menu does not list the game: $(tail -n 3 "$listings")"

# 2. A reinstall over it, with another tooltip: the running menu must read the new entry.
set_comment "Andra kommentaren"
install_through_dialog "reinstall"
wait_for 2 listed_with "Andra kommentaren" ||
  fail "2 s after the reinstall the running menu lists $(tail -n 1 "$listings"), not the new entry"

# Nothing of the installer stays beside the menu folder.
[ "$(ls -A "$applications" | tr '\n' ' ')" = "Klossbana Klossbana-Klossbana.desktop " ] ||
  fail "left in $applications: $(ls -A "$applications")"
echo "PASS: a running GLib menu lists the game within 2 s of a first install and of a reinstall"
