#!/usr/bin/env bash
# Starts the window of a built tree where a display answers; otherwise renders
# the default figure to TREE/lsystem-default.png and says where.
# Usage: scripts/start.sh TREE [ARGUMENT OF THE WINDOW]...
set -euo pipefail
tree=$(realpath "$1"); shift

# Qt aborts when its display cannot be reached, so ask first: the X server
# named by DISPLAY must answer, or a Wayland socket must exist with Qt's
# Wayland plugin installed.
display_answers() {
  if [ -n "${DISPLAY:-}" ]; then
    # Without xdpyinfo (x11-utils) there is no asking: the display is trusted.
    command -v xdpyinfo >/dev/null || return 0
    timeout 10 xdpyinfo >/dev/null 2>&1 && return 0
  fi
  local wayland=${WAYLAND_DISPLAY:-}
  [ -n "$wayland" ] || return 1
  [[ $wayland == /* ]] || wayland=${XDG_RUNTIME_DIR:-/nonexistent}/$wayland
  [ -S "$wayland" ] && compgen -G '/usr/lib/*/qt6/plugins/platforms/libqwayland*.so' >/dev/null
}

if [ -x "$tree/app/lsystem" ] && display_answers; then
  exec "$tree/app/lsystem" "$@"
fi
out=$tree/lsystem-default.png
"$tree/cli/lsystem-render" -o "$out"
if [ -x "$tree/app/lsystem" ]; then
  echo "No display answers (DISPLAY='${DISPLAY:-}', WAYLAND_DISPLAY='${WAYLAND_DISPLAY:-}'), so the window cannot open."
fi
echo "Rendered the default figure to $out"
