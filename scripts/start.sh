#!/usr/bin/env bash
# Starts the window of a built tree where a display answers; otherwise renders
# the default figure to TREE/lsystem-default.png and says where.
# Usage: scripts/start.sh TREE [ARGUMENT OF THE WINDOW]...
set -euo pipefail
tree=$(realpath "$1"); shift

# Qt aborts when its display cannot be reached, so ask first: the X server
# named by DISPLAY must answer, or a Wayland socket must exist with Qt's
# Wayland plugin installed.
x_answers() {
  [ -n "${DISPLAY:-}" ] || return 1
  # Without xdpyinfo (x11-utils) there is no asking: the display is trusted.
  command -v xdpyinfo >/dev/null || return 0
  timeout 10 xdpyinfo >/dev/null 2>&1
}
wayland_answers() {
  local socket=${WAYLAND_DISPLAY:-}
  [ -n "$socket" ] || return 1
  [[ $socket == /* ]] || socket=${XDG_RUNTIME_DIR:-/nonexistent}/$socket
  [ -S "$socket" ] && compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland*.so' >/dev/null
}

if [ -x "$tree/app/lsystem" ]; then
  x_answers && exec "$tree/app/lsystem" "$@"
  # Qt tries X first unless told otherwise, and X did not answer.
  wayland_answers && QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-wayland} exec "$tree/app/lsystem" "$@"
fi
out=$tree/lsystem-default.png
"$tree/cli/lsystem-render" -o "$out"
if [ -x "$tree/app/lsystem" ]; then
  echo "No display answers (DISPLAY='${DISPLAY:-}', WAYLAND_DISPLAY='${WAYLAND_DISPLAY:-}'), so the window cannot open."
fi
echo "Rendered the default figure to $out"
