#!/usr/bin/env bash
# Installs what is missing, builds (Release) and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
ensure_packages "${BUILD_PACKAGES[@]}"
build_tree build -DLSYS_TESTS=OFF -DLSYS_BENCH=OFF
if [ -x build/app/lsystem ]; then
  exec build/app/lsystem "$@"
fi
out=${TMPDIR:-/tmp}/lsystem-default.bmp
build/cli/lsystem-render -o "$out"
echo "Rendered the default figure to $out"
