#!/usr/bin/env bash
# Scripts as people write them, and the installer started as on a folder mounted noexec:
# 1. a FolderName climbing out of ~/.local/opt is refused before anything is made;
# 2. note lines in [Files] and leading or doubled backslashes in its names install every file;
# 3. started through the dynamic loader, the installer reads its own script (from its folder
#    and from another one) and installs.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

loader=/lib64/ld-linux-x86-64.so.2
if [ ! -x "$loader" ]; then
  echo "SKIP: no dynamic loader at $loader"
  exit 77
fi

start_with_package
script="$package/Install.inf"
cp "$script" "$E2E_TMP/Install.inf.shipped"
install_dir="$HOME/.local/opt/Klossbana"

# set_key <section> <key> <value>: the key's line in the package's script replaced.
set_key() { sed -i "/^\[$1\]/,/^\[/ s|^$2=.*|$2=$3|" "$script"; }

# outside_opt: what the home folder holds outside ~/.local/opt and the menu folders (the
# window manager keeps its log in ~/.cache).
outside_opt() {
  (cd "$HOME" && find . -mindepth 1 | grep -v -e '^\./\.local$' -e '^\./\.local/opt\(/\|$\)' \
    -e '^\./\.local/share$' -e '^\./\.local/share/applications\(/\|$\)' -e '^\./\.cache\(/\|$\)')
}

# 1. FolderName=..\..\.config\autostart: the "Stopp" box, no "Installera", nothing made.
set_key Init FolderName '..\\..\\.config\\autostart'
grep -qxF 'FolderName=..\..\.config\autostart' "$script" || fail "the climbing FolderName is not in the script"
start_installer
stopp() { boxes_titled Stopp 640x480 | head -n 1; }
wait_until "Stopp box for the climbing folder name" 30 stopp
press_key_in "$(stopp)" Return
wait_until "install dialog after the Stopp box" 30 window_named "$INSTALL_DIALOG"
# "Installera" is off: only Esc (Avbryt) leads on.
press_in_window "$INSTALL_DIALOG" Escape
answer_installer_box "closing message after the refused folder name"
wait_exit "$INSTALLER_PID" 30
[ "$exit_status" -eq 1 ] || fail "exit status $exit_status after the refused folder name, expected 1"
[ ! -e "$HOME/.local" ] && [ ! -e "$HOME/.config" ] || fail "made in the home folder: $(cd "$HOME" && find . -mindepth 1)"

# 2. Note lines above and among the files, and names with leading and doubled backslashes.
cp "$E2E_TMP/Install.inf.shipped" "$script"
sed -i -e 's/^\[Files\]$/[Files]\n# spelet och dess banor/' \
  -e 's/^1=klossbana|klossbana$/1=\\klossbana|\\\\klossbana\n; ljuden och biblioteken/' \
  -e 's/^2=\([^|]*\)|\(.*\)$/2=\\\\\1|\\\2/' "$script"
grep -qxF '1=\klossbana|\\klossbana' "$script" || fail "the script has no backslashed game line: $(grep '^[12]=' "$script")"
start_installer
dialog_or_stopp() { window_named "$INSTALL_DIALOG" || stopp; }
wait_until "install dialog (notes and backslashes)" 30 dialog_or_stopp
stopp >/dev/null && fail "a Stopp box for the script with notes and backslashes: a note line or a backslashed name was taken for a missing file"
wait_until "install dialog (notes and backslashes)" 30 window_named "$INSTALL_DIALOG"
press_in_window "$INSTALL_DIALOG" Return
answer_installer_box "closing message (notes and backslashes)"
wait_exit "$INSTALLER_PID" 30
[ "$exit_status" -eq 0 ] || fail "exit status $exit_status with notes and backslashes ($(cat "$E2E_TMP/installer.log"))"
while IFS='|' read -r source dest; do
  source=${source#*=}
  dest=$(sed 's/^\\*//' <<<"$dest")
  cmp -s "$package/${source//\\/}" "$install_dir/$dest" || fail "'$source' not installed as $install_dir/$dest"
done < <(sed -n '/^\[Files\]/,/^\[/ { /^[0-9][0-9]*=/p }' "$script")
[ -z "$(outside_opt)" ] || fail "made outside ~/.local/opt: $(outside_opt)"

# 3. Through the dynamic loader, /proc/self/exe names the loader: the installer must still
# read its own script, started from its folder and from another one.
cp "$E2E_TMP/Install.inf.shipped" "$script"
for from in package root; do
  rm -rf "$HOME/.local"
  if [ "$from" = package ]; then
    (cd "$package" && exec "$loader" ./installer) >"$E2E_TMP/installer.log" 2>&1 &
  else
    (cd / && exec "$loader" "$package/installer") >"$E2E_TMP/installer.log" 2>&1 &
  fi
  INSTALLER_PID=$!
  started_pids+=($INSTALLER_PID)
  # The script's picture path is relative to the current folder: from / it is not found, and
  # its error box, titled with the script's name, comes first.
  [ "$from" = package ] || answer_installer_box "picture error box through the loader (from $from)"
  wait_until "install dialog through the loader (from $from)" 30 window_named "$INSTALL_DIALOG"
  window_named Klossbana >/dev/null || fail "through the loader (from $from) the script's name is not shown"
  press_in_window "$INSTALL_DIALOG" Return
  answer_installer_box "closing message through the loader (from $from)"
  wait_exit "$INSTALLER_PID" 30
  [ "$exit_status" -eq 0 ] || fail "through the loader (from $from): exit status $exit_status"
  cmp -s "$package/klossbana" "$install_dir/klossbana" || fail "through the loader (from $from): the game is not installed"
done
echo "PASS: a climbing FolderName is refused, notes and backslashes install every file, the loader start reads its own script"
