#!/usr/bin/env python3
# The GTK desktops' menu libraries (through python3-gi): Xfce's garcon, GNOME Flashback's
# gnome-menus, Cinnamon's cinnamon-menus and MATE's mate-menus. Is the desktop ID under Games in
# that desktop's menu file? Prints its Exec and Path, and with "launch" starts it the way that
# desktop's menu does: GLib's DesktopAppInfo for the three built on gnome-menus, for Xfce the
# command with its field codes expanded, split as a shell would and run in Path (xfce_spawn).
import importlib
import os
import sys

import gi

MENU_FILES = {
    "garcon": "/etc/xdg/menus/xfce-applications.menu",
    "gmenu": "/etc/xdg/menus/gnome-applications.menu",
    # Cinnamon's own menu file ships with the whole desktop; GNOME's is the one it was made from.
    "cmenu": "/etc/xdg/menus/gnome-applications.menu",
    "matemenu": "/etc/xdg/menus/mate-applications.menu",
}
NAMESPACES = {"garcon": ("Garcon", "1.0"), "gmenu": ("GMenu", "3.0"), "cmenu": ("CMenu", "3.0"),
              "matemenu": ("MateMenu", "2.0")}

library, wanted = sys.argv[1], sys.argv[2]
mode = sys.argv[3] if len(sys.argv) > 3 else ""
namespace, version = NAMESPACES[library]
try:
    gi.require_version(namespace, version)
    gi.require_version("Gio", "2.0")
    menus = importlib.import_module("gi.repository." + namespace)
    from gi.repository import GLib
except (ValueError, ImportError) as error:
    print("SKIP: no %s %s for python3-gi: %s" % (namespace, version, error))
    sys.exit(77)
if not os.path.exists(MENU_FILES[library]):
    print("SKIP: no menu file %s" % MENU_FILES[library])
    sys.exit(77)
if mode == "check":
    sys.exit(0)


def garcon_games(menu):
    for sub in menu.get_menus():
        if sub.get_name() == "Games":
            return [(item.get_desktop_id(), item) for item in sub.get_items()]
        found = garcon_games(sub)
        if found is not None:
            return found
    return None


def tree_games(directory):
    found, it = None, directory.iter()
    while True:
        kind = it.next()
        if kind == menus.TreeItemType.INVALID:
            return found
        if kind == menus.TreeItemType.DIRECTORY:
            sub = it.get_directory()
            if sub.get_menu_id() == "Games":
                entries, inner = [], sub.iter()
                while (k := inner.next()) != menus.TreeItemType.INVALID:
                    if k == menus.TreeItemType.ENTRY:
                        entry = inner.get_entry()
                        entries.append((entry.get_desktop_file_id(), entry))
                return entries
            found = found or tree_games(sub)


def expand_xfce(command, item):
    # As libxfce4ui's xfce_expand_field_codes: the file and URL codes name nothing here.
    out, i = "", 0
    while i < len(command):
        c = command[i]
        if c == "%" and i + 1 < len(command):
            code = command[i + 1]
            i += 2
            if code == "%":
                out += "%"
            elif code == "c":
                out += GLib.shell_quote(item.get_name() or "")
            elif code == "i" and item.get_icon_name():
                out += "--icon " + GLib.shell_quote(item.get_icon_name())
            elif code == "k":
                out += GLib.shell_quote(item.get_file().get_path())
            continue
        out += c
        i += 1
    return out


if library == "garcon":
    menu = menus.Menu.new_for_path(MENU_FILES[library])
    if not menu.load(None):
        sys.exit("garcon cannot load %s" % MENU_FILES[library])
    games = garcon_games(menu) or []
else:
    tree = menus.Tree.new_for_path(MENU_FILES[library], menus.TreeFlags.NONE)
    if not tree.load_sync():
        sys.exit("%s cannot load %s" % (library, MENU_FILES[library]))
    games = tree_games(tree.get_root_directory()) or []

found = [entry for desktop_id, entry in games if desktop_id == wanted]
if not found:
    sys.exit("not under Games in %s: %s (there: %s)" % (library, wanted, " ".join(i for i, _ in games)))
entry = found[0]
if library == "garcon":
    command, path = entry.get_command(), entry.get_path() or ""
else:
    info = entry.get_app_info()
    command, path = info.get_commandline(), info.get_string("Path") or ""
print("exec=%s\npath=%s" % (command, path), flush=True)
if mode != "launch":
    sys.exit(0)
if library == "garcon":
    argv = GLib.shell_parse_argv(expand_xfce(command, entry))[1]
    pid = GLib.spawn_async(argv, working_directory=path or None,
                           flags=GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD)[0]
else:
    pids = []
    info.launch_uris_as_manager([], None, GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD,
                                None, None, lambda _info, pid, _data: pids.append(pid), None)
    pid = pids[0]
print("pid=%d" % pid, flush=True)
