#!/usr/bin/env bash
# Installs what is missing, builds (Release) and starts the program. Where no
# display answers it renders the default figure to a file instead and says where.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
ensure_packages "${BUILD_PACKAGES[@]}"
tree=${LSYS_BUILD_DIR:-build}
# A fresh tree leaves out the tests and benchmarks, which only test.sh needs;
# a tree configured before (by test.sh, say) keeps what it has.
options=()
[ -f "$tree/CMakeCache.txt" ] || options=(-DLSYS_TESTS=OFF -DLSYS_BENCH=OFF)
build_tree "$tree" "${options[@]}"
[ "${LSYS_CONFIGURE_ONLY:-0}" = 1 ] && exit 0
exec scripts/start.sh "$tree" "$@"
