#!/usr/bin/env bash
# The packaged installer left without installing: Esc on the dialog gives the
# "not installed" message and exit status 1 with nothing written; a damaged
# background picture first shows its error box, then the dialog as usual.
set -uo pipefail
: "${KLOSS_BUILD_DIR:?}" "${KLOSS_SOURCE_DIR:?}"
. "$(dirname "$0")/installer_x11.sh"

start_with_package

dialog="Då var det dags att installera..."

# run_cancelled <expect picture error: yes|no>
run_cancelled() {
  (cd "$E2E_TMP/package" && exec ./installer) >"$E2E_TMP/installer.log" 2>&1 &
  local pid=$!
  started_pids+=($pid)
  wait_for 30 window_named Klossbana || fail "the main window did not show"
  other_box() { boxes_titled Klossbana | head -n 1; }
  if [ "$1" = yes ]; then
    wait_for 30 other_box || fail "no error box for the damaged picture"
    window_named "$dialog" >/dev/null && fail "the dialog came before the picture's error box"
    local box
    box=$(other_box)
    press_key_in "$box" Return
  fi
  wait_for 30 window_named "$dialog" || fail "the install dialog did not show"
  press_in_window "$dialog" Escape
  wait_for 30 other_box || fail "no closing message after Esc"
  local box
  box=$(other_box)
  press_key_in "$box" Return
  wait_exit "$pid" 30
  [ "$exit_status" -eq 1 ] || fail "exit status $exit_status after Esc, expected 1"
  [ ! -e "$HOME/.local/opt/Klossbana" ] || fail "something was installed after Esc"
}

run_cancelled no
printf '\377\330\377\340 not really a picture' >"$E2E_TMP/package/trasig.jpg"
sed -i 's/^Background=.*/Background=trasig.jpg/' "$E2E_TMP/package/Install.inf"
run_cancelled yes
echo "PASS: Esc leaves nothing installed and ends with status 1; a damaged picture shows its error box first"
