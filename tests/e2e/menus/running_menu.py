#!/usr/bin/env python3
# A desktop's menu that is already running while the installer runs: "glib" watches with
# Gio.AppInfoMonitor and lists again on each "changed", as GNOME Shell and Budgie do; "garcon"
# loads Xfce's menu, loads it again on each "reload-required" and lists again when the item
# says it "changed", as Xfce's panel menu does. One line
# per listing: "<listing number> <desktop id> <Path>|<tooltip>", or "<listing number> -".
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

library, wanted = sys.argv[1], sys.argv[2]
count = 0


def show(found):
    global count
    count += 1
    print("%d %s" % (count, found if found is not None else "-"), flush=True)


if library == "glib":
    def listing(*_):
        # Listing again is also what re-arms the monitor for its next "changed".
        found = None
        for info in Gio.AppInfo.get_all():
            if info.get_id() == wanted:
                found = "%s %s|%s" % (wanted, info.get_string("Path") or "", info.get_description() or "")
        show(found)

    monitor = Gio.AppInfoMonitor.get()
    monitor.connect("changed", listing)
    listing()
else:
    gi.require_version("Garcon", "1.0")
    from gi.repository import Garcon

    # As garcon-gtk's menu: one menu object, loaded again when it asks for it.
    menu = Garcon.Menu.new_for_path("/etc/xdg/menus/xfce-applications.menu")

    watched = set()

    def find(sub):
        for item in sub.get_items():
            if item.get_desktop_id() == wanted:
                # An item whose file changes says so itself; garcon-gtk's menu redraws it then.
                if id(item) not in watched:
                    watched.add(id(item))
                    item.connect("changed", lambda *_: show(find(menu)))
                return "%s %s|%s" % (wanted, item.get_path() or "", item.get_comment() or "")
        for inner in sub.get_menus():
            found = find(inner)
            if found is not None:
                return found
        return None

    def load(*_):
        if not menu.load(None):
            sys.exit("garcon cannot load its menu")
        show(find(menu))

    menu.connect("reload-required", load)
    load()
GLib.MainLoop().run()
