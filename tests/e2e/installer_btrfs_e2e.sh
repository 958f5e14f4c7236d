#!/usr/bin/env bash
# The package on a btrfs subvolume, as Fedora's /home is one: stat gives its files another
# device number than the kernel's list of the running program's mappings shows, and the
# installer must still know its own folder, read its script and install.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

command -v mkfs.btrfs >/dev/null && command -v btrfs >/dev/null ||
  { echo "SKIP: needs btrfs-progs (tools/deps.sh test installs it)"; exit 77; }
grep -qw btrfs /proc/filesystems || modprobe btrfs 2>/dev/null ||
  { echo "SKIP: this kernel has no btrfs"; exit 77; }

start_with_package
# The file system lives in a file, mounted in private mount namespaces only, so nothing is left
# mounted when the script ends.
image="$E2E_TMP/btrfs.img" mnt="$E2E_TMP/btrfs"
mkdir "$mnt" && truncate -s 300M "$image" && mkfs.btrfs -q "$image" >/dev/null ||
  fail "cannot make a btrfs file system"
if ! unshare -m sh -c 'mount -o loop "$1" "$2" && btrfs subvolume create "$2/home" >/dev/null &&
      cp -r "$3" "$2/home/package"' sh "$image" "$mnt" "$package" 2>"$E2E_TMP/mount.log"; then
  echo "SKIP: cannot mount a btrfs image here (needs root and loop devices): $(cat "$E2E_TMP/mount.log")"
  exit 77
fi

(cd / && exec unshare -m sh -c 'mount -o loop "$1" "$2" && cd "$2/home/package" && exec ./installer' \
  sh "$image" "$mnt") >"$E2E_TMP/installer.log" 2>&1 &
INSTALLER_PID=$!
started_pids+=($INSTALLER_PID)
own_folder_box() { boxes_titled "Tegelbruk Installer" 640x480 | head -n 1; }
dialog_or_box() { window_named "$INSTALL_DIALOG" || own_folder_box; }
wait_until "install dialog on btrfs" 30 dialog_or_box
own_folder_box >/dev/null && fail "on a btrfs subvolume the installer did not know its own folder"
press_in_window "$INSTALL_DIALOG" Return
answer_installer_box "closing message on btrfs"
wait_exit "$INSTALLER_PID" 30
[ "$exit_status" -eq 0 ] || fail "installer exit status $exit_status on btrfs ($(cat "$E2E_TMP/installer.log"))"
[ -x "$HOME/.local/opt/Klossbana/klossbana" ] || fail "the game was not installed from the btrfs subvolume"
echo "PASS: from a btrfs subvolume the installer reads its own script and installs"
