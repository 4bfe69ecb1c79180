# shellcheck shell=bash
# Sourced by the real-window tests. xvfb_session "$@" runs the calling script
# again inside its own Xvfb server, with a scratch folder and a scratch home;
# inside it sets program, manager and work and returns. The helpers start the
# program, read pixels of its window and wait for it to end.
# Arguments of the calling script: PATH/TO/lsystem PATH/TO/WindowManager.
# XVFB_DISPLAY=N runs the server on display :N instead of a free one.

xvfb_session() {
  if [ "${1:-}" != --inside ]; then
    local outside_program outside_manager tool
    outside_program=$(realpath "$1")
    outside_manager=$(realpath "$2")
    for tool in xvfb-run xdotool import convert; do
      if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
      fi
    done
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    export QT_QPA_PLATFORM=xcb
    local server=(-a)
    [ -n "${XVFB_DISPLAY:-}" ] && server=(-n "$XVFB_DISPLAY")
    timeout 240 xvfb-run "${server[@]}" -s "-screen 0 1024x768x24" \
      bash "$0" --inside "$outside_program" "$outside_manager" "$work"
    exit $?
  fi
  program=$2
  # shellcheck disable=SC2034  # for the calling script
  manager=$3
  work=$4
  cd "$work" || exit 1
  export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
  mkdir -p "$XDG_CONFIG_HOME"
  pid=
  trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null || true' EXIT
}

fail() {
  echo "FAIL: $*"
  cat "$work/out.txt"
  exit 1
}

start() {  # starts the program and sets window
  "$program" >"$work/out.txt" 2>&1 &
  pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^L-system$' | head -n 1) ||
    fail "the window did not appear"
  [ -n "$window" ] || fail "the window did not appear"
  # No window manager runs: give the window the keyboard directly.
  xdotool mousemove --window "$window" 300 200
  xdotool windowfocus --sync "$window"
}

# Waits for the program to end and checks its exit code.
ended_with_0() {  # what ended it
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null && fail "$1 did not end the program"
  local status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" -eq 0 ] || fail "$1: exit code $status"
}

# Counts the pixels of one colour in a region of the capture.
count() {  # geometry colour
  convert "$work/shot.png" -crop "$1" +repage -fill black +opaque "$2" -fill white -opaque "$2" \
    -colorspace gray -format '%[fx:round(mean*w*h)]' info:
}
pixel() {  # x y in canvas coordinates; prints "r,g,b" from 0 to 255
  window_pixel $((16 + $1)) $((16 + $2))
}
window_pixel() {  # x y in window coordinates
  local at="p{$1,$2}"
  convert "$work/shot.png" -format "%[fx:round(255*$at.r)],%[fx:round(255*$at.g)],%[fx:round(255*$at.b)]" info:
}

indicator() {  # prints on or off
  import -window "$window" "$work/shot.png"
  if [ "$(window_pixel 436 28)" = 255,0,0 ]; then echo on; else echo off; fi
}
wait_indicator() {  # on or off, what it waits for
  for _ in $(seq 1 100); do
    [ "$(indicator)" = "$1" ] && return 0
    sleep 0.2
  done
  fail "$2"
}

# Waits until the canvas shows more than 1000 pixels of the figure's blue.
wait_figure() {  # what it waits for
  for _ in $(seq 1 50); do
    import -window "$window" "$work/shot.png"
    [ "$(count 400x400+16+16 '#0000FF')" -gt 1000 ] && return 0
    sleep 0.2
  done
  fail "$1"
}

# Depth 14 on the digit bar, with the focus back in the start angle field
# behind its text.
deepest() {
  xdotool mousemove --window "$window" 470 76 click 1
  xdotool key shift+Tab
  for _ in $(seq 1 9); do xdotool key Up; done
  xdotool key Tab End
}

# The program's windows besides the main window, one id a line.
dialogs() {
  xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vxF "$window" || true
}
