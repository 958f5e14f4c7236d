# Helpers of the package's end-to-end scripts: a minimal Debian system made with debootstrap (the
# base system, the X client libraries, GL, sound client libraries, fontconfig and one font), kept
# in the build folder and reused, and programs run inside it as a plain user. Source it after
# e2e_lib.sh. The X server runs outside; its socket folder is mounted in.
# DEBIAN_RELEASE picks the system: bookworm (Debian 12, the default) or trixie (Debian 13), each
# kept in a folder of its own.

SKIP=77  # CTest's SKIP_RETURN_CODE for these tests
DEBIAN_RELEASE=${DEBIAN_RELEASE:-bookworm}
case $DEBIAN_RELEASE in
  bookworm) ROOT="$KLOSS_BUILD_DIR/dist-minimal-root" ALSA=libasound2 ;;
  # Debian 13 renamed the libraries whose time type grew to 64 bits.
  trixie) ROOT="$KLOSS_BUILD_DIR/dist-minimal-root-trixie" ALSA=libasound2t64 ;;
  *) echo "DEBIAN_RELEASE must be bookworm or trixie, not $DEBIAN_RELEASE" >&2; exit 1 ;;
esac
MINIMAL_PACKAGES=xvfb,xauth,openbox,x11-utils,xdotool,libgl1,$ALSA,libfontconfig1,fonts-dejavu-core,procps,libegl1,libopengl0,libgbm1,libwayland-client0,libwayland-cursor0,libwayland-egl1,libpulse0,libxcb-present0,libxcb-shm0,libxcb-xfixes0
ROOT_USER=spelare
ROOT_PACKAGE=/opt/klossbana  # where the package is copied inside the system

skip() {
  echo "SKIP: $*"
  exit $SKIP
}

# mirror: the Debian mirror that apt uses on this machine (the first of its lists), else Debian's own.
mirror() {
  local uri
  uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '
    /^Types:/ { deb = / deb( |$)/ } /^URIs:/ { u = $2 } /^Suites:/ && deb && / bookworm( |$)/ { print u; exit }')
  [ -n "$uri" ] || uri=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { print $i; exit } }')
  echo "${uri:-http://deb.debian.org/debian}"
}

# unmount_root: takes down every mount inside the system, deepest first.
unmount_root() {
  local point
  [ -d "$ROOT" ] || return 0
  for point in $(awk -v r="$ROOT/" 'index($2, r) == 1 { print $2 }' /proc/mounts | sort -r); do
    umount "$point" 2>/dev/null || umount -l "$point"
  done
}

# make_root: the minimal system, made once; remade when its package list changed or it is unfinished.
make_root() {
  [ "$(id -u)" -eq 0 ] || skip "needs root: debootstrap, chroot and mounts"
  command -v debootstrap >/dev/null || skip "needs debootstrap (tools/deps.sh test installs it)"
  unmount_root
  if [ "$(cat "$ROOT/.klossbana-packages" 2>/dev/null)" = "$DEBIAN_RELEASE $MINIMAL_PACKAGES" ]; then
    return 0
  fi
  rm -rf --one-file-system "$ROOT"
  local from log="$ROOT.log" started=$SECONDS
  from=$(mirror)
  echo "making the minimal $DEBIAN_RELEASE system from $from (log: $log)..."
  if ! debootstrap --variant=minbase --include="$MINIMAL_PACKAGES" "$DEBIAN_RELEASE" "$ROOT" "$from" >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    unmount_root
    if grep -qiE "Failed getting release|Couldn't download|Temporary failure|Could not resolve|Connection (refused|timed out)|unable to fetch" "$log"; then
      rm -rf --one-file-system "$ROOT"
      skip "the package registry ($from) cannot be reached"
    fi
    fail "debootstrap failed"
  fi
  echo "$DEBIAN_RELEASE $MINIMAL_PACKAGES" >"$ROOT/.klossbana-packages"
  echo "made the minimal $DEBIAN_RELEASE system in $((SECONDS - started)) s"
}

# mount_root: /proc, a /dev of its own with the usual devices (nothing inside reaches the host's
# disks), and the X server's socket folder. Taken down again when the script ends.
mount_root() {
  trap 'e2e_cleanup; unmount_root; rm -rf "$E2E_TMP"' EXIT
  mount -t proc proc "$ROOT/proc" || fail "cannot mount /proc in the minimal system"
  mount -t tmpfs -o mode=755,nosuid tmpfs "$ROOT/dev" || fail "cannot mount /dev in the minimal system"
  local node
  for node in "null 1 3" "zero 1 5" "full 1 7" "random 1 8" "urandom 1 9" "tty 5 0"; do
    set -- $node
    mknod -m 666 "$ROOT/dev/$1" c "$2" "$3"
  done
  mkdir -m 1777 "$ROOT/dev/shm"
  # The X server makes the folder so on its first start; the mount may come before that.
  [ -d /tmp/.X11-unix ] || install -d -m 1777 /tmp/.X11-unix
  mkdir -p "$ROOT/tmp/.X11-unix"
  # Read-only: a socket connects all the same, and a mount left behind by a killed run cannot
  # let an `rm -rf` of the build folder reach the live sockets of the host's X servers.
  mount --bind /tmp/.X11-unix "$ROOT/tmp/.X11-unix" &&
    mount -o remount,bind,ro "$ROOT/tmp/.X11-unix" || fail "cannot mount the X socket folder"
}

# fresh_user: the user who installs, with an empty home folder and runtime folder.
fresh_user() {
  chroot "$ROOT" userdel -r "$ROOT_USER" >/dev/null 2>&1
  chroot "$ROOT" useradd -m -s /bin/sh "$ROOT_USER" || fail "cannot add the user $ROOT_USER"
  rm -rf "$ROOT/tmp/run-$ROOT_USER"
  install -d -m 700 -o "$(chroot "$ROOT" id -u "$ROOT_USER")" -g "$(chroot "$ROOT" id -g "$ROOT_USER")" \
    "$ROOT/tmp/run-$ROOT_USER"
}

# copy_package <folder inside>: a fresh copy of the build's package in the system.
copy_package() {
  rm -rf "$ROOT$1"
  mkdir -p "$(dirname "$ROOT$1")"
  cp -a "$KLOSS_BUILD_DIR/dist" "$ROOT$1" || fail "cannot copy the package in"
}

# user_session: sets `session` to the command prefix that runs a program inside the system as the
# user, with the environment a desktop session gives (home, display, runtime folder), none of ours.
user_session() {
  session=(chroot --userspec="$ROOT_USER:$ROOT_USER" "$ROOT" env -i HOME="/home/$ROOT_USER" USER="$ROOT_USER"
    LOGNAME="$ROOT_USER" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="${DISPLAY:-}"
    XDG_RUNTIME_DIR="/tmp/run-$ROOT_USER")
}

# as_user <command> [env assignments...]: runs a shell command inside the system as the user.
as_user() {
  local command=$1 session; shift
  user_session
  "${session[@]}" "$@" sh -c "$command"
}

# start_as_user <log name> <command> [env assignments...]: as_user in the background, the command
# ending in `exec program`, so that USER_PID is the program's own (log in $E2E_TMP/<log name>.log).
start_as_user() {
  local log=$1 command=$2 session; shift 2
  user_session
  (exec "${session[@]}" "$@" sh -c "$command") >"$E2E_TMP/$log.log" 2>&1 &
  USER_PID=$!
  started_pids+=($USER_PID)
}

# kill_tree <pid>: ends a started program and the helpers it forked (SDL shows its boxes from one).
kill_tree() {
  pkill -KILL -P "$1" 2>/dev/null
  kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null || true
}
