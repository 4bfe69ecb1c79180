#!/usr/bin/env bash
# Starts the window of a built tree where a display answers; otherwise renders
# the default figure to TREE/lsystem-default.png and says where.
# Usage: scripts/start.sh TREE [ARGUMENT OF THE WINDOW]...
set -euo pipefail
tree=$(realpath "$1"); shift

# Qt aborts when its display cannot be reached, so ask first: the X server
# named by DISPLAY must answer, or a Wayland socket must exist with Qt's
# Wayland plugin installed. Each check that fails adds what is missing to
# $missing, for the message below.
missing=()
x_answers() {
  if [ -z "${DISPLAY:-}" ]; then
    missing+=("no X display is set (DISPLAY is empty)")
    return 1
  fi
  # Without xdpyinfo (x11-utils) there is no asking: the display is trusted.
  command -v xdpyinfo >/dev/null || return 0
  timeout 10 xdpyinfo >/dev/null 2>&1 && return 0
  missing+=("the X display DISPLAY='$DISPLAY' does not answer")
  return 1
}
wayland_answers() {
  local socket=${WAYLAND_DISPLAY:-}
  if [ -z "$socket" ]; then
    missing+=("no Wayland display is set (WAYLAND_DISPLAY is empty)")
    return 1
  fi
  [[ $socket == /* ]] || socket=${XDG_RUNTIME_DIR:-/nonexistent}/$socket
  if [ ! -S "$socket" ]; then
    missing+=("the Wayland display WAYLAND_DISPLAY='$WAYLAND_DISPLAY' has no socket $socket")
    return 1
  fi
  compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland*.so' >/dev/null && return 0
  missing+=("Qt's Wayland platform is not installed (Debian package qt6-wayland)")
  return 1
}

if [ -x "$tree/app/lsystem" ]; then
  x_answers && exec "$tree/app/lsystem" "$@"
  # Qt tries X first unless told otherwise, and X did not answer.
  wayland_answers && QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-wayland} exec "$tree/app/lsystem" "$@"
fi
out=$tree/lsystem-default.png
"$tree/cli/lsystem-render" -o "$out"
if [ -x "$tree/app/lsystem" ]; then
  echo "The window cannot open:"
  printf '  %s\n' "${missing[@]}"
fi
echo "Rendered the default figure to $out"
