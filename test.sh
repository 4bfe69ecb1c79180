#!/usr/bin/env bash
# Installs what is missing, builds (Release) and runs every test: the test
# suite, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# and a short run of every fuzz target. LSYS_QUICK=1 runs the suite alone.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build_tree build
if [ "${LSYS_QUICK:-0}" != 1 ]; then
  scripts/sanitize.sh
  scripts/fuzz.sh 30
fi
ctest --test-dir build --output-on-failure -j"$(nproc)"
