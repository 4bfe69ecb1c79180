#!/usr/bin/env bash
# The README's two commands in its order, run.sh then test.sh, and the other
# way round, each pair configuring one fresh tree (configure only, no package
# installed) in an empty environment, as env -i or a user without a locale has: the tree test.sh leaves builds and lists tests, and has the
# benchmark target that the README builds.
# Usage: ScriptOrderTest.sh SOURCE-FOLDER
set -euo pipefail
source=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for order in "run.sh test.sh" "test.sh run.sh"; do
  tree=$work/${order// /-then-}
  for script in $order; do
    if ! env -i PATH="$PATH" HOME="$work" LSYS_NO_INSTALL=1 LSYS_CONFIGURE_ONLY=1 LSYS_BUILD_DIR="$tree" \
         "$source/$script" >"$work/log" 2>&1; then
      echo "FAIL: $order: $script failed:"
      cat "$work/log"
      exit 1
    fi
  done
  if ! grep -q '^LSYS_TESTS:BOOL=ON$' "$tree/CMakeCache.txt"; then
    echo "FAIL: $order: the tree is configured without tests"
    exit 1
  fi
  listed=$(ctest --test-dir "$tree" -N --no-tests=error | sed -n 's/^Total Tests: //p')
  if [ "${listed:-0}" -lt 10 ]; then
    echo "FAIL: $order: ctest lists ${listed:-no} tests"
    exit 1
  fi
  targets=$(cmake --build "$tree" --target help)
  if ! grep -qx '\.\.\. lsystem-bench' <<<"$targets"; then
    echo "FAIL: $order: the tree has no lsystem-bench target"
    exit 1
  fi
  echo "$order: $listed tests"
done
