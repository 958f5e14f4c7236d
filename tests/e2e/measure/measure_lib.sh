# Prologue of the measuring scripts in this folder (figures for the notes, not tests). Every one
# names the build folder the same way, as the end-to-end tests get it from CTest:
#   KLOSS_BUILD_DIR   the build folder (default: build/ of the checkout holding this script)
#   KLOSS_SOURCE_DIR  the checkout (default: the one holding this script)
# Source it; it sets MEASURE_DIR (this folder) and sources the end-to-end library.
MEASURE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export KLOSS_SOURCE_DIR=${KLOSS_SOURCE_DIR:-$(cd "$MEASURE_DIR/../../.." && pwd)}
export KLOSS_BUILD_DIR=${KLOSS_BUILD_DIR:-$KLOSS_SOURCE_DIR/build}
. "$MEASURE_DIR/../e2e_lib.sh"
