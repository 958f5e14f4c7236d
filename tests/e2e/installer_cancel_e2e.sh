#!/usr/bin/env bash
# The packaged installer left without installing: Esc on the dialog gives the
# "not installed" message and exit status 1 with nothing written; a damaged
# background picture first shows its error box, then the dialog as usual.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/e2e_lib.sh"

start_with_package

# run_cancelled <expect picture error: yes|no>
run_cancelled() {
  start_installer
  wait_until "main window" 30 window_named Klossbana
  if [ "$1" = yes ]; then
    wait_until "error box for the damaged picture" 30 installer_box
    window_named "$INSTALL_DIALOG" >/dev/null && fail "the dialog came before the picture's error box"
    press_key_in "$(installer_box)" Return
  fi
  wait_until "install dialog" 30 window_named "$INSTALL_DIALOG"
  press_in_window "$INSTALL_DIALOG" Escape
  answer_installer_box "closing message after Esc"
  wait_exit "$INSTALLER_PID" 30
  [ "$exit_status" -eq 1 ] || fail "exit status $exit_status after Esc, expected 1"
  [ ! -e "$HOME/.local/opt/Klossbana" ] || fail "something was installed after Esc"
}

run_cancelled no
printf '\377\330\377\340 not really a picture' >"$package/trasig.jpg"
sed -i 's/^Background=.*/Background=trasig.jpg/' "$package/Install.inf"
run_cancelled yes
echo "PASS: Esc leaves nothing installed and ends with status 1; a damaged picture shows its error box first"
