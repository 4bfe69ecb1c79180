#!/usr/bin/env bash
# The real window under Xvfb: start the built lsystem, press Alt+D, capture
# the window and check that the canvas shows the framed figure, open and close
# the load and colour dialogs, then quit with Alt+Q and expect exit code 0 and
# a configuration folder as it was. Then long Draws: the window repaints
# when mapped again, Esc stops the Draw, keys typed meanwhile arrive after
# it, and the close box ends the program with 0.
# Usage: RealWindowTest.sh PATH/TO/lsystem PATH/TO/WindowManager
# XVFB_DISPLAY=N runs the server on display :N instead of a free one;
# REAL_WINDOW_SHOTS=DIR keeps the capture of the mapped window there.
set -euo pipefail

if [ "${1:-}" != --inside ]; then
  program=$(realpath "$1")
  manager=$(realpath "$2")
  for tool in xvfb-run xdotool import convert; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed"
      exit 77
    fi
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export QT_QPA_PLATFORM=xcb
  server=(-a)
  [ -n "${XVFB_DISPLAY:-}" ] && server=(-n "$XVFB_DISPLAY")
  timeout 240 xvfb-run "${server[@]}" -s "-screen 0 1024x768x24" bash "$0" --inside "$program" "$manager" "$work"
  exit $?
fi

program=$2
manager=$3
work=$4
cd "$work"
# A home of its own, with what Qt's dialogs would have kept from a run before.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$XDG_CONFIG_HOME"
printf '[FileDialog]\nlastVisited=file:///\nviewMode=List\n' >"$XDG_CONFIG_HOME/QtProject.conf"
configuration() {  # what is in the configuration folder, with times and contents
  (cd "$XDG_CONFIG_HOME" && find . -exec ls -ld --time-style=+%s.%N {} \; -type f -exec md5sum {} \;) | sort
}
before=$(configuration)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null || true' EXIT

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

start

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

# Alt+P opens the load dialog and Alt+O the colour dialog, titled in the
# locale's language; Escape closes each.
dialog_title() {  # key
  case "${LC_ALL:-${LANG:-}}:$1" in
    ja*:alt+p) echo "開く" ;;
    ja*:alt+o) echo "色を選択" ;;
    *:alt+p) echo "Open" ;;
    *:alt+o) echo "Select Color" ;;
  esac
}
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
  titles=$(for id in $(xdotool search --onlyvisible --pid "$pid"); do xdotool getwindowname "$id"; done)
  grep -qxF "$(dialog_title "$key")" <<<"$titles" || fail "$key opened no dialog titled $(dialog_title "$key"): $titles"
  xdotool key Escape
  for _ in $(seq 1 50); do
    [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -le 1 ] && break
    sleep 0.2
  done
done

xdotool windowfocus --sync "$window"
xdotool key alt+q
ended_with_0 "Alt+Q"
[ "$(configuration)" = "$before" ] || fail "the run changed the configuration folder: $(configuration)"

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
# Depth 14 on the digit bar, with the focus back in the start angle field
# behind its text.
deepest() {
  xdotool mousemove --window "$window" 470 76 click 1
  xdotool key shift+Tab
  for _ in $(seq 1 9); do xdotool key Up; done
  xdotool key Tab End
}

# A depth-14 Draw runs for many seconds. Meanwhile the window answers the
# ping, and unmapped and mapped again, it paints itself, busy indicator included.
start
deepest
xdotool key alt+d
wait_indicator on "the depth-14 Draw did not show the busy indicator"
"$manager" ping "$window" || fail "the window did not answer the ping during the Draw"
xdotool windowunmap --sync "$window"
xdotool windowmap --sync "$window"
xdotool windowfocus --sync "$window"
sleep 1
[ "$(indicator)" = on ] || fail "the mapped window does not show the busy indicator"
[ -n "${REAL_WINDOW_SHOTS:-}" ] && cp "$work/shot.png" "$REAL_WINDOW_SHOTS/restored.png"
for corner in "0 0" "399 399"; do
  # shellcheck disable=SC2086
  [ "$(pixel $corner)" = 0,0,0 ] || fail "the mapped window does not show canvas corner $corner"
done
[ "$(pixel 200 200)" = 255,255,255 ] || fail "the mapped window does not show the white canvas"

# Keys typed during the Draw wait: the start angle becomes 0, the depth 5,
# then Clear and Draw. Esc stops the Draw at once, then they arrive in order.
xdotool key BackSpace BackSpace 0 shift+Tab
for _ in $(seq 1 9); do xdotool key Down; done
xdotool key alt+l alt+d Escape
wait_indicator off "Esc did not stop the Draw"
xdotool search --onlyvisible --name "^lsystem$" >/dev/null 2>&1 && fail "an error box opened after Esc"
# The figure turned by 90 degrees spans the columns 10 to 390 of the canvas.
drawn=no
for _ in $(seq 1 50); do
  sleep 0.2
  import -window "$window" "$work/shot.png"
  if [ "$(count 1x400+26+16 '#0000FF')" -gt 0 ] && [ "$(count 1x400+406+16 '#0000FF')" -gt 0 ]; then
    drawn=yes
    break
  fi
done
[ "$drawn" = yes ] || fail "the keys typed during the Draw did not draw the turned figure after it"
[ "$(count 400x1+16+26 '#0000FF')" -eq 0 ] || fail "the turned figure reaches canvas row 10"
[ "$(indicator)" = off ] || fail "the busy indicator is still shown"

# The close box during a Draw ends the program with 0. The digit bar has the focus.
for _ in $(seq 1 9); do xdotool key Up; done
xdotool key alt+d
wait_indicator on "the second depth-14 Draw did not show the busy indicator"
"$manager" close "$window" || fail "the close box message could not be sent"
ended_with_0 "the close box during a Draw"

# One after another at depth 7 takes minutes: the canvas grows on screen while
# the Draw runs, and after Esc keeps what it shows.
start
xdotool mousemove --window "$window" 583 263 click 1
xdotool mousemove --window "$window" 470 76 click 1
xdotool key shift+Tab Up Up alt+d
wait_indicator on "the Draw one after another did not show the busy indicator"
first=$(count 400x400+16+16 '#0000FF')
sleep 0.5
import -window "$window" "$work/shot.png"
[ "$(count 400x400+16+16 '#0000FF')" -gt "$first" ] || fail "the canvas does not grow during the Draw one after another"
xdotool key Escape
wait_indicator off "Esc did not stop the Draw one after another"
kept=$(count 400x400+16+16 '#0000FF')
[ "$kept" -gt 0 ] || fail "the stopped Draw one after another left nothing on the canvas"
sleep 0.5
import -window "$window" "$work/shot.png"
[ "$(count 400x400+16+16 '#0000FF')" -eq "$kept" ] || fail "the canvas still changes after Esc"
xdotool key alt+q
ended_with_0 "Alt+Q after a stopped Draw"
trap - EXIT
echo "real window: figure drawn and framed, dialogs opened, Alt+Q exits with 0, configuration unchanged; during a Draw" \
  "the window answers the ping and repaints, Esc stops it, typed keys follow it, the close box exits with 0, and one" \
  "after another the canvas grows and keeps what it shows after Esc"
