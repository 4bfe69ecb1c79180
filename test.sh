#!/usr/bin/env bash
# Installs what is missing, builds (Release) and runs every test: the test
# suite, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# a short run of every fuzz target, and the Debian package built and checked
# by lintian. LSYS_QUICK=1 runs the suite alone.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
tree=${LSYS_BUILD_DIR:-build}
# Whatever the tree held before (run.sh leaves the tests out), the tests are built.
build_tree "$tree" -DLSYS_TESTS=ON
[ "${LSYS_CONFIGURE_ONLY:-0}" = 1 ] && exit 0
if [ "${LSYS_QUICK:-0}" != 1 ]; then
  scripts/sanitize.sh
  scripts/fuzz.sh 30
  scripts/package.sh
fi
ctest --test-dir "$tree" --output-on-failure --no-tests=error -j"$(nproc)"
