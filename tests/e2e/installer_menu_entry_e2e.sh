#!/usr/bin/env bash
# The menu entries as GLib sees them (the loader GNOME, Cinnamon and Budgie build their menus
# with): the shipped package installed, then a text file and the default mail link as targets.
# Each entry must be listed and must launch through GLib: the game starts with the window class
# its entry names; the text file and the mail link reach the opener (a stand-in xdg-open early
# on PATH notes what it was asked to open). Last, an install under a home path holding '%'.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

need_glib_python

start_with_package
export XDG_DATA_HOME="$HOME/.local/share" SDL_AUDIODRIVER=dummy

opened="$E2E_TMP/opened.txt"
mkdir -p "$E2E_TMP/bin"
cat >"$E2E_TMP/bin/xdg-open" <<STANDIN
#!/bin/sh
printf '%s\n' "\$@" >"$opened.part" && mv "$opened.part" "$opened"
STANDIN
chmod 755 "$E2E_TMP/bin/xdg-open"
export PATH="$E2E_TMP/bin:$PATH"

# glib_launch <desktop id>: asks GLib whether the entry is listed, notes its categories and
# window class, launches it and notes the started process's id, all in $E2E_TMP/glib.txt (a file,
# not a pipe: the started program keeps its output open) and in $out.
glib_launch() {
  local status=0
  "$python" - "$1" >"$E2E_TMP/glib.txt" 2>&1 <<'PY' || status=$?
import sys
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

wanted = sys.argv[1]
listed = [info.get_id() for info in Gio.AppInfo.get_all()]
if wanted not in listed:
    sys.exit("not listed by GLib: %s (listed: %s)" % (wanted, " ".join(sorted(i for i in listed if i))))
info = Gio.DesktopAppInfo.new(wanted)
print("categories=" + (info.get_categories() or ""))
print("wmclass=" + (info.get_startup_wm_class() or ""))
pids = []
info.launch_uris_as_manager([], None, GLib.SpawnFlags.SEARCH_PATH | GLib.SpawnFlags.DO_NOT_REAP_CHILD,
                            None, None, lambda _info, pid, _data: pids.append(pid), None)
print("pid=%d" % pids[0], flush=True)
PY
  out=$(head -n 3 "$E2E_TMP/glib.txt")
  return $status
}

# install_package <menu name> [File value, or - for none]: runs the package's installer with
# that [ShortCut] Name and File and waits for its clean end.
install_package() {
  local name=$1 file=${2:-}
  sed -i -e "/^\[ShortCut\]/,/^\[/ s|^Name=.*|Name=$name|" -e "/^\[ShortCut\]/,/^\[/ {/^File=/d}" \
    "$package/Install.inf"
  [ "$file" = - ] || [ -z "$file" ] || sed -i "/^\[ShortCut\]/a File=$file" "$package/Install.inf"
  install_through_dialog "$name"
  desktop-file-validate "$XDG_DATA_HOME/applications/$name-$name.desktop" ||
    fail "$name: the menu entry is not valid"
}

# launched_game <glib output>: the game GLib started, its window shown; sets GAME_PID.
launched_game() {
  GAME_PID=$(sed -n 's/^pid=//p' <<<"$1")
  [ -n "$GAME_PID" ] || fail "GLib started nothing: $1"
  started_pids+=("$GAME_PID")
  wait_until "window of the game started through GLib" 30 game_window
}

# quit_game: Esc in the menu; the game (no child of this shell) must be gone.
quit_game() {
  game_key Escape
  wait_for 30 eval "! alive $GAME_PID" || fail "the game did not end after Esc"
}

# 1. The shipped package, as it is.
game_file=$(sed -n '/^\[ShortCut\]/,/^\[/ s/^File=//p' "$package/Install.inf" | tr -d '\r')
install_package Klossbana "$game_file"
glib_launch Klossbana-Klossbana.desktop || fail "the game's entry: $out"
[[ ";$(sed -n 's/^categories=//p' <<<"$out")" == *";Game;"* ]] || fail "the game's entry lists no category Game: $out"
wm_class=$(sed -n 's/^wmclass=//p' <<<"$out")
[ -n "$wm_class" ] || fail "the game's entry names no StartupWMClass: $out"
launched_game "$out"
window_class=$(xprop -id "$(game_window)" WM_CLASS) || fail "the game's window has no WM_CLASS"
# WM_CLASS(STRING) = "instance", "class": the class is what docks match StartupWMClass with.
[ "$(sed -n 's/.*", "\(.*\)"$/\1/p' <<<"$window_class")" = "$wm_class" ] ||
  fail "StartupWMClass=$wm_class, but the running game's window has $window_class"
quit_game

# 2. A text file beside the game, then the default mail link: both go to the opener.
printf 'Hej!\n' >"$package/läs mig.txt"
printf '90=läs mig.txt|läs mig.txt\n' >>"$package/Install.inf"
install_dir="$HOME/.local/opt/Klossbana"
for target in "Dokument|läs mig.txt|$install_dir/läs mig.txt" "Kontakt|-|mailto:klossbana@example.org"; do
  IFS='|' read -r name script_file want <<<"$target"
  install_package "$name" "$script_file"
  rm -f "$opened"
  glib_launch "$name-$name.desktop" || fail "$name: $out"
  wait_until "the opener asked for $name" 20 test -f "$opened"
  [ "$(cat "$opened")" = "$want" ] || fail "$name: the opener got '$(cat "$opened")', expected '$want'"
done

# 3. A home folder whose path holds '%': GLib must still find and start the game.
export HOME="$E2E_TMP/hem 100%d" XDG_DATA_HOME="$E2E_TMP/hem 100%d/.local/share"
mkdir -p "$HOME"
install_package Klossbana "$game_file"
entry="$XDG_DATA_HOME/applications/Klossbana-Klossbana.desktop"
grep -qxF "Path=$HOME/.local/opt/Klossbana/" "$entry" || fail "the entry's Path does not name the '%' home: $(cat "$entry")"
! grep -q '^Exec=.*%' "$entry" || fail "the entry's Exec holds a '%', which menus read in different ways: $(cat "$entry")"
glib_launch Klossbana-Klossbana.desktop || fail "the game's entry under a '%' home: $out"
launched_game "$out"
[ "$(readlink "/proc/$GAME_PID/exe")" = "$HOME/.local/opt/Klossbana/klossbana" ] ||
  fail "GLib started $(readlink "/proc/$GAME_PID/exe"), not the game under the '%' home"
quit_game
echo "PASS: GLib lists and launches the game, a text file and the mail link; the window class matches; a '%' home works"
