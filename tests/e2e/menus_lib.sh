# Helpers of the scripts that ask the desktops' own menu libraries about the installed game
# (menus/: menu_query.py for the GTK desktops', kservice_query and qtxdg_query for KDE's and
# LXQt's). Source after e2e_lib.sh and need_glib_python.

menus_dir="$(dirname "${BASH_SOURCE[0]}")/menus"
ENTRY_ID=Klossbana-Klossbana.desktop

# menu_library_ready <library>: true when that library can be asked here.
menu_library_ready() {
  case $1 in
    kservice) [ -x "$KLOSS_BUILD_DIR/tests/e2e/menus/kservice_query" ] && command -v kbuildsycoca5 >/dev/null &&
      [ -f /etc/xdg/menus/kf5-applications.menu ] ;;
    qtxdg) [ -x "$KLOSS_BUILD_DIR/tests/e2e/menus/qtxdg_query" ] && [ -f /etc/xdg/menus/lxde-applications.menu ] ;;
    *) "$python" "$menus_dir/menu_query.py" "$1" - check >/dev/null 2>&1 ;;
  esac
}

# menu_query <library> [launch]: what that library's menu makes of the game's entry ("exec=...",
# "path=..." in $out); with launch it also starts it as that desktop's menu does.
menu_query() {
  local status=0
  case $1 in
    kservice)
      # What kded does when the applications folder's time changes: the cache brought up to date.
      XDG_MENU_PREFIX=kf5- kbuildsycoca5 >"$E2E_TMP/sycoca.log" 2>&1 || fail "kbuildsycoca5: $(cat "$E2E_TMP/sycoca.log")"
      XDG_MENU_PREFIX=kf5- "$KLOSS_BUILD_DIR/tests/e2e/menus/kservice_query" "$ENTRY_ID" ${2:+"$2"} \
        >"$E2E_TMP/query.txt" 2>&1 || status=$? ;;
    qtxdg)
      "$KLOSS_BUILD_DIR/tests/e2e/menus/qtxdg_query" /etc/xdg/menus/lxde-applications.menu "$ENTRY_ID" ${2:+"$2"} \
        >"$E2E_TMP/query.txt" 2>&1 || status=$? ;;
    *) "$python" "$menus_dir/menu_query.py" "$1" "$ENTRY_ID" ${2:+"$2"} >"$E2E_TMP/query.txt" 2>&1 || status=$? ;;
  esac
  # A file, not a pipe: the started program keeps its output open.
  out=$(head -n 3 "$E2E_TMP/query.txt")
  return $status
}

# game_process_in <folder>: the id of a running game whose program is <folder>/klossbana.
game_process_in() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/exe" 2>/dev/null)" = "$1/klossbana" ] && { echo "${p#/proc/}"; return 0; }
  done
  return 1
}

# started_in <folder> <what>: the game a menu started runs the program of <folder> in <folder>
# (where it finds its sounds); it is ended then.
started_in() {
  local pid
  wait_until "the game started by $2" 20 game_process_in "$1"
  pid=$(game_process_in "$1")
  started_pids+=("$pid")
  [ "$(readlink "/proc/$pid/cwd")" = "$1" ] ||
    fail "$2: the game runs in $(readlink "/proc/$pid/cwd"), not in $1"
  kill "$pid"
  wait_for 20 eval "! alive $pid" || fail "$2: the game did not end on SIGTERM"
}

# set_script_key <section> <key> <value>: sets a key of the package's Install.inf.
set_script_key() {
  sed -i "/^\[$1\]/,/^\[/ s|^$2=.*|$2=$3|" "$package/Install.inf"
  grep -qx "$2=$3" "$package/Install.inf" || sed -i "/^\[$1\]/a $2=$3" "$package/Install.inf"
}
