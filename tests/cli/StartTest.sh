#!/usr/bin/env bash
# scripts/start.sh, the end of run.sh, where no display answers: no display
# set, an X display that does not answer, a Wayland name without a socket,
# and a tree without the window. Each renders the default figure into the
# tree, says where and what is missing, and exits 0 instead of reaching Qt's
# abort.
# Usage: StartTest.sh SOURCE-FOLDER BUILD-FOLDER
set -euo pipefail
source=$(realpath "$1")
build=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tree/app" "$work/tree/cli" "$work/bare/cli"
ln -s "$build/app/lsystem" "$work/tree/app/lsystem"
for tree in tree bare; do ln -s "$build/cli/lsystem-render" "$work/$tree/cli/lsystem-render"; done

check() {  # NAME TREE EXPECTED-LINE ENVIRONMENT...
  local name=$1 tree=$work/$2 expected=$3; shift 3
  rm -f "$tree/lsystem-default.png"
  if ! env -u DISPLAY -u WAYLAND_DISPLAY "$@" "$source/scripts/start.sh" "$tree" >"$work/log" 2>&1; then
    echo "FAIL: $name: start.sh failed:"; cat "$work/log"; exit 1
  fi
  if ! grep -qx "Rendered the default figure to $tree/lsystem-default.png" "$work/log" ||
     [ "$(head -c 8 "$tree/lsystem-default.png" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
    echo "FAIL: $name: no PNG where start.sh says:"; cat "$work/log"; exit 1
  fi
  if [ -n "$expected" ] && ! grep -qxF "  $expected" "$work/log"; then
    echo "FAIL: $name: start.sh does not say '$expected':"; cat "$work/log"; exit 1
  fi
  if [ -z "$expected" ] && grep -q 'window cannot open' "$work/log"; then
    echo "FAIL: $name: a tree without the window speaks of it:"; cat "$work/log"; exit 1
  fi
  echo "$name: $(tr '\n' ' ' <"$work/log")"
}

check NoDisplay tree "no X display is set (DISPLAY is empty)"
check UnansweringX tree "the X display DISPLAY=':9999' does not answer" DISPLAY=:9999
check WaylandWithoutSocket tree \
  "the Wayland display WAYLAND_DISPLAY='wayland-none' has no socket $work/wayland-none" \
  WAYLAND_DISPLAY=wayland-none XDG_RUNTIME_DIR="$work"
check NoWindowBuilt bare "" DISPLAY=:9999
