#!/usr/bin/env bash
# An installer that cannot learn its own folder (no /proc, so /proc/self/exe cannot be
# read) shows its error box and ends with status 1, without any dialog: it never falls
# back to another folder's Install.inf.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

# A private mount namespace hides /proc from the installer alone.
if ! unshare -m sh -c 'mount -t tmpfs none /proc' 2>/dev/null; then
  echo "SKIP: cannot make a mount namespace here (needs root)"
  exit 77
fi

start_with_package
(cd "$package" && exec unshare -m sh -c 'mount -t tmpfs none /proc && exec ./installer') \
  >"$E2E_TMP/installer.log" 2>&1 &
INSTALLER_PID=$!
started_pids+=($INSTALLER_PID)

box() { boxes_titled "Tegelbruk Installer" 640x480 | head -n 1; }
wait_until "error box of an installer without its own folder" 30 box
window_named "$INSTALL_DIALOG" >/dev/null && fail "the install dialog was shown"
press_key_in "$(box)" Return
wait_exit "$INSTALLER_PID" 30
[ "$exit_status" -eq 1 ] || fail "exit status $exit_status, expected 1"
[ ! -e "$HOME/.local" ] || fail "something was made in the home folder"
echo "PASS: without its own folder the installer shows its error box and ends with status 1"
