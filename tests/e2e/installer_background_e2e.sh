#!/usr/bin/env bash
# Backgrounds that are no files: a named pipe in place of the package's JPEG (which the
# installer starts decoding on a thread of its own before its window is up) and a folder.
# Each gives the picture's error box, then the dialog as usual; Esc then leaves a new
# user's home folder as it was. The windows carry the program's built-in icon.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

start_with_package

# icon_ok <title> <size>: a window of that title and size offers the desktop our icon at 48
# and 256 pixels (_NET_WM_ICON), the 48-pixel one with the pixels of the PNG (colours
# compared where opaque: the see-through ones pass through premultiplied forms).
convert "$KLOSS_SOURCE_DIR/assets/icon/klossbana-48.png" -depth 8 RGBA:"$E2E_TMP/icon48.rgba"
icon_ok() {
  local id
  for id in $(windows_titled "$1"); do
    xdotool getwindowgeometry "$id" 2>/dev/null | grep -q "Geometry: $2\$" || continue
    xprop -id "$id" -notype 32c _NET_WM_ICON 2>/dev/null | python3 -c '
import sys
text = sys.stdin.read()
if "=" not in text: sys.exit(1)
values = [int(v) & 0xFFFFFFFF for v in text.split("=", 1)[1].split(",")]
sizes, icons, at = [], {}, 0
while at + 2 <= len(values):
    w, h = values[at], values[at + 1]
    icons[w] = values[at + 2:at + 2 + w * h]
    sizes.append((w, h))
    at += 2 + w * h
raw = open(sys.argv[1], "rb").read()
want = [raw[i + 3] << 24 | raw[i] << 16 | raw[i + 1] << 8 | raw[i + 2] for i in range(0, len(raw), 4)]
same = len(icons.get(48, [])) == len(want) and all(
    g >> 24 == w >> 24 and (w >> 24 != 255 or g == w) for g, w in zip(icons[48], want))
sys.exit(0 if sorted(sizes) == [(48, 48), (256, 256)] and same else 1)
' "$E2E_TMP/icon48.rgba" && return 0
  done
  return 1
}

# run_with_background <what>: the error box, the dialog, Esc, the closing message, status 1.
run_with_background() {
  start_installer
  wait_until "error box for the $1 as background" 30 installer_box
  window_named "$INSTALL_DIALOG" >/dev/null && fail "the dialog came before the error box for the $1"
  press_key_in "$(installer_box)" Return
  wait_until "install dialog after the error box for the $1" 30 window_named "$INSTALL_DIALOG"
  icon_ok Klossbana 640x480 || fail "the main window does not carry our icon"
  icon_ok "$INSTALL_DIALOG" 376x254 || fail "the install dialog does not carry our icon"
  press_in_window "$INSTALL_DIALOG" Escape
  answer_installer_box "closing message after Esc"
  wait_exit "$INSTALLER_PID" 30
  [ "$exit_status" -eq 1 ] || fail "exit status $exit_status after Esc, expected 1"
  # The parents of the install and menu folders are made only by "Installera".
  [ ! -e "$HOME/.local" ] || fail "Esc left $(find "$HOME/.local" | head -n 5 | tr '\n' ' ')behind"
}

rm -f "$package/bakgrund.jpg"
mkfifo "$package/bakgrund.jpg"
run_with_background "named pipe"

sed -i 's/^Background=.*/Background=bildmapp.bmp/' "$package/Install.inf"
mkdir "$package/bildmapp.bmp"
run_with_background "folder"
echo "PASS: a pipe or a folder as background gives its error box, then the dialog; Esc leaves no folder behind; the windows carry our icon"
