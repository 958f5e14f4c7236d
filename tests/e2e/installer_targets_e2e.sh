#!/usr/bin/env bash
# The menu entry suits its target: the real installer installs with four [ShortCut] File
# values, and each entry is started the way a desktop does it (gio launch). A program runs in
# its folder; a document or a link goes to xdg-open, here a stand-in that hands it to GLib's
# opener. A small program stands in for the game and for the desktop's default programs,
# recording its folder and what it was given.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

start_with_package

record="$E2E_TMP/started.txt"
mkdir -p "$E2E_TMP/bin"
cat >"$E2E_TMP/bin/markera" <<MARK
#!/bin/sh
{ pwd; printf '%s\n' "\$@"; } >"$record.part" && mv "$record.part" "$record"
MARK
chmod 755 "$E2E_TMP/bin/markera"
printf '#!/bin/sh\nexec gio open "$@"\n' >"$E2E_TMP/bin/xdg-open"
chmod 755 "$E2E_TMP/bin/xdg-open"
export PATH="$E2E_TMP/bin:$PATH"
cp "$E2E_TMP/bin/markera" "$package/markera"
printf 'Hej!\n' >"$package/läs mig.txt"
chmod 644 "$package/läs mig.txt"
printf '90=markera|markera\n91=läs mig.txt|läs mig.txt\n' >>"$package/Install.inf"

# The stand-in is this user's default program for text files and mail links.
apps="$HOME/.local/share/applications"
mkdir -p "$apps" "$HOME/.config"
cat >"$apps/kloss-e2e-handler.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Stand-in
Exec=$E2E_TMP/bin/markera %u
MimeType=text/plain;x-scheme-handler/mailto;
NoDisplay=true
ENTRY
printf '[Default Applications]\ntext/plain=kloss-e2e-handler.desktop\nx-scheme-handler/mailto=kloss-e2e-handler.desktop\n' \
  >"$HOME/.config/mimeapps.list"

install_dir="$HOME/.local/opt/Klossbana"

# check_target <menu name> <File value> <how: program or opener> <expected: a program's folder,
# the opened argument>
check_target() {
  local name=$1 file=$2 how=$3 want=$4
  sed -i -e "/^\[ShortCut\]/,/^\[/ s|^Name=.*|Name=$name|" -e "/^\[ShortCut\]/,/^\[/ s|^File=.*|File=$file|" \
    "$package/Install.inf"
  install_through_dialog "$name"

  local desktop="$apps/$name-$name.desktop"
  [ -f "$desktop" ] || fail "$name: no menu entry $desktop"
  desktop-file-validate "$desktop" || fail "$name: the menu entry is not valid"
  grep -qx "Type=Application" "$desktop" || fail "$name: expected Type=Application in: $(cat "$desktop")"
  if [ "$how" = opener ]; then
    grep -q "^Exec=xdg-open " "$desktop" || fail "$name: expected Exec=xdg-open in: $(cat "$desktop")"
  fi
  lnkinfo "$apps/$name/$name.lnk" >/dev/null 2>&1 || fail "$name: lnkinfo cannot read the shortcut"

  rm -f "$record"
  gio launch "$desktop" >>"$E2E_TMP/gio.log" 2>&1 || fail "$name: gio launch failed: $(cat "$E2E_TMP/gio.log")"
  wait_until "start through the menu entry $name" 20 test -f "$record"
  # A program records the folder it runs in and no arguments; the default program
  # records what it was given to open (its folder is the launcher's).
  local got
  if [ "$how" = program ]; then got=$(cat "$record"); else got=$(tail -n +2 "$record"); fi
  [ "$got" = "$want" ] || fail "$name: started with '$got', expected '$want' ($(cat "$desktop"))"
}

check_target Spel markera program "$install_dir"
check_target Absolut "$E2E_TMP/bin/markera" program "$E2E_TMP/bin"
check_target Dokument "läs mig.txt" opener "$install_dir/läs mig.txt"
check_target Kontakt "mailto:klossbana@example.org" opener "mailto:klossbana@example.org"
echo "PASS: an installed and an absolute program run in their folders; a document and a mail link open with the default programs"
