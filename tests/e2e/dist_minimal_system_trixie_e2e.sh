#!/usr/bin/env bash
# The package on a plain Debian 13 (trixie): the minimal-system test of dist_minimal_system_e2e.sh,
# in a second minimal system kept beside the Debian 12 one. Needs root and the package registry;
# skips (77) without them.
DEBIAN_RELEASE=trixie exec bash "$(dirname "$0")/dist_minimal_system_e2e.sh"
