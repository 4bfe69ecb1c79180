#!/usr/bin/env bash
# The real window under Xvfb: start the built lsystem, press Alt+D, capture
# the window and check that the canvas shows the framed figure, open and close
# the load and colour dialogs, then quit with Alt+Q and expect exit code 0 and
# a configuration folder as it was.  Usage: RealWindowTest.sh PATH/TO/lsystem
set -euo pipefail

if [ "${1:-}" != --inside ]; then
  program=$(realpath "$1")
  for tool in xvfb-run xdotool import convert; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed"
      exit 77
    fi
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export QT_QPA_PLATFORM=xcb
  timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --inside "$program" "$work"
  exit $?
fi

program=$2
work=$3
cd "$work"
# A home of its own, with what Qt's dialogs would have kept from a run before.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$XDG_CONFIG_HOME"
printf '[FileDialog]\nlastVisited=file:///\nviewMode=List\n' >"$XDG_CONFIG_HOME/QtProject.conf"
configuration() {  # what is in the configuration folder, with times and contents
  (cd "$XDG_CONFIG_HOME" && find . -exec ls -ld --time-style=+%s.%N {} \; -type f -exec md5sum {} \;) | sort
}
before=$(configuration)
"$program" >"$work/out.txt" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

fail() {
  echo "FAIL: $*"
  cat "$work/out.txt"
  exit 1
}

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^L-system$' | head -n 1) ||
  fail "the window did not appear"
[ -n "$window" ] || fail "the window did not appear"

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

# No window manager runs: give the window the keyboard directly.
xdotool mousemove --window "$window" 300 200
xdotool windowfocus --sync "$window"
xdotool key alt+d

# The canvas is at (16, 16) of the window; the figure fills the square from
# canvas row 10 to 390. Qt animates the accelerator's press, so poll briefly.
drawn=no
for _ in $(seq 1 50); do
  import -window "$window" "$work/shot.png"
  if [ "$(count 400x400+16+16 '#0000FF')" -gt 1000 ]; then
    drawn=yes
    break
  fi
  sleep 0.2
done
[ "$drawn" = yes ] || fail "no figure on the canvas after Alt+D"

for corner in "0 0" "399 0" "0 399" "399 399"; do
  # shellcheck disable=SC2086
  [ "$(pixel $corner)" = 0,0,0 ] || fail "canvas corner $corner is not black"
done
[ "$(pixel 1 1)" = 255,255,255 ] || fail "canvas pixel 1 1 is not white"
[ "$(count 400x1+16+26 '#0000FF')" -gt 0 ] || fail "the figure does not reach canvas row 10"
[ "$(count 400x1+16+406 '#0000FF')" -gt 0 ] || fail "the figure does not reach canvas row 390"
[ "$(count 400x9+16+17 '#0000FF')" -eq 0 ] || fail "blue above canvas row 10"
# The busy indicator at (424, 16) is hidden again.
[ "$(window_pixel 436 28)" != 255,0,0 ] || fail "the busy indicator is still shown"

# Alt+P opens the load dialog and Alt+O the colour dialog; Escape closes each.
for key in alt+p alt+o; do
  xdotool windowfocus --sync "$window"
  xdotool key "$key"
  opened=no
  for _ in $(seq 1 50); do
    if [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -ge 2 ]; then
      opened=yes
      break
    fi
    sleep 0.2
  done
  [ "$opened" = yes ] || fail "$key opened no dialog"
  xdotool key Escape
  for _ in $(seq 1 50); do
    [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -le 1 ] && break
    sleep 0.2
  done
done

xdotool windowfocus --sync "$window"
xdotool key alt+q
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$pid" 2>/dev/null && fail "Alt+Q did not end the program"
status=0
wait "$pid" || status=$?
trap - EXIT
[ "$status" -eq 0 ] || fail "exit code $status"
[ "$(configuration)" = "$before" ] || fail "the run changed the configuration folder: $(configuration)"
echo "real window: figure drawn and framed, dialogs opened, Alt+Q exits with 0, configuration unchanged"
