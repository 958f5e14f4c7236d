#!/usr/bin/env bash
# The menu entry suits its target: the real installer installs with four [ShortCut] File
# values, and each entry is started the way a desktop does it (gio launch for a program,
# gio open on the entry's URL for a link). A small program stands in for the game and for
# the desktop's default programs, recording its folder and what it was given.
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

# check_target <menu name> <File value> <Type> <expected: a program's folder, a link's argument>
check_target() {
  local name=$1 file=$2 type=$3 want=$4
  sed -i -e "/^\[ShortCut\]/,/^\[/ s|^Name=.*|Name=$name|" -e "/^\[ShortCut\]/,/^\[/ s|^File=.*|File=$file|" \
    "$package/Install.inf"
  start_installer
  wait_until "install dialog ($name)" 30 window_named "$INSTALL_DIALOG"
  press_in_window "$INSTALL_DIALOG" Return
  answer_installer_box "closing message ($name)"
  wait_exit "$INSTALLER_PID" 30
  [ "$exit_status" -eq 0 ] || fail "$name: installer exit status $exit_status ($(cat "$E2E_TMP/installer.log"))"

  local desktop="$apps/$name/$name.desktop"
  [ -f "$desktop" ] || fail "$name: no menu entry $desktop"
  desktop-file-validate "$desktop" || fail "$name: the menu entry is not valid"
  grep -qx "Type=$type" "$desktop" || fail "$name: expected Type=$type in: $(cat "$desktop")"
  lnkinfo "$apps/$name/$name.lnk" >/dev/null 2>&1 || fail "$name: lnkinfo cannot read the shortcut"

  rm -f "$record"
  if [ "$type" = Application ]; then
    gio launch "$desktop" >>"$E2E_TMP/gio.log" 2>&1 || fail "$name: gio launch failed: $(cat "$E2E_TMP/gio.log")"
  else
    gio open "$(sed -n 's/^URL=//p' "$desktop")" >>"$E2E_TMP/gio.log" 2>&1 ||
      fail "$name: gio open failed: $(cat "$E2E_TMP/gio.log")"
  fi
  wait_until "start through the menu entry $name" 20 test -f "$record"
  # A program records the folder it runs in and no arguments; the default program
  # records what it was given to open (its folder is the launcher's).
  local got
  if [ "$type" = Application ]; then got=$(cat "$record"); else got=$(tail -n +2 "$record"); fi
  [ "$got" = "$want" ] || fail "$name: started with '$got', expected '$want' ($(cat "$desktop"))"
}

check_target Spel markera Application "$install_dir"
check_target Absolut "$E2E_TMP/bin/markera" Application "$E2E_TMP/bin"
check_target Dokument "läs mig.txt" Link "$install_dir/läs mig.txt"
check_target Kontakt "mailto:klossbana@example.org" Link "mailto:klossbana@example.org"
echo "PASS: an installed and an absolute program run in their folders; a document and a mail link open with the default programs"
