#!/usr/bin/env bash
# Builds the Debian binary package (dpkg-buildpackage -b) from a copy of the
# tree, so that no build file lands in it, and checks the result with lintian,
# which must report no error and no warning. The packages, the .changes and
# the .buildinfo go to OUT (default: build-deb).
# Usage: scripts/package.sh [OUT]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

out=$(realpath -m "${1:-build-deb}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(dpkg-parsechangelog -S Version)
copy=$work/lsystem-$version
mkdir "$copy"
# The files git knows and the new ones it does not ignore (a file deleted but
# not yet committed is left out); without git, the tree but its build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    tar -c --null -T - --ignore-failed-read | tar -x -C "$copy"
else
  tar -c --exclude='./build*' --exclude=./out . | tar -x -C "$copy"
fi

(cd "$copy" && dpkg-buildpackage -b -us -uc -J"$(nproc)")
changes=$work/lsystem_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).changes
echo "lintian:"
lintian --display-info --fail-on error,warning "$changes"
mkdir -p "$out"
cp "$changes" "$work"/*.deb "$work"/*.buildinfo "$out"/
echo "Built in $out: $(cd "$work" && echo ./*.deb)"
