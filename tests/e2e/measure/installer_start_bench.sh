#!/usr/bin/env bash
# Start-up benchmark of the packaged installer: milliseconds from the program's
# start to its install dialog on screen, with an 8000x6000 photo-like JPEG as the
# background, under Xvfb with openbox. Reports the median of several runs.
# Usage: [KLOSS_BUILD_DIR=build] tests/e2e/measure/installer_start_bench.sh [runs]
set -uo pipefail
. "$(dirname "$0")/measure_lib.sh"
runs=${1:-9}

cc -O2 -o "$E2E_TMP/timer" "$MEASURE_DIR/installer_window_timer.c" -lX11 || fail "cannot build the timer"
cp -r "$KLOSS_BUILD_DIR/dist" "$E2E_TMP/package" || fail "no package in $KLOSS_BUILD_DIR/dist"
echo "making the 8000x6000 background..."
big_background "$E2E_TMP/package/big.jpg"
sed -i 's/^Background=.*/Background=big.jpg/' "$E2E_TMP/package/Install.inf"
ls -l "$E2E_TMP/package/big.jpg"

export HOME="$E2E_TMP/home" XDG_RUNTIME_DIR="$E2E_TMP/run"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
start_x
cd "$E2E_TMP/package"
times=()
for i in $(seq "$runs"); do
  t=$("$E2E_TMP/timer" "Då var det dags att installera..." ./installer) || fail "run $i: no dialog"
  times+=("$t")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END {
  printf "start to dialog on screen, %d runs: median %.1f ms, min %.1f ms, max %.1f ms\n", NR, a[int((NR + 1) / 2)], a[1], a[NR] }'
