#!/usr/bin/env bash
# Drives DigitBarDemo with real X input under Xvfb and leaves a screenshot
# after every step in OUT, for looking at by hand:
#   xvfb-run -a -s "-screen 0 320x240x24" tests/widgets/DriveDemo.sh build/tests/widgets/DigitBarDemo OUT
# The bar sits at (110, 20) in the window: 26 x 161, buttons 20 high.
set -u
demo=$1
out=$2
mkdir -p "$out"
"$demo" &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT
wid=$(timeout 10 xdotool search --sync --name '^DigitBar$' | head -1)
sleep 0.5
xdotool windowfocus --sync "$wid"
eval "$(xdotool getwindowgeometry --shell "$wid")"
bx=$((X + 110))
by=$((Y + 20))
up="$((bx + 13)) $((by + 10))"
down="$((bx + 13)) $((by + 150))"
shot() { sleep 0.3; import -window root "$out/$1.png"; }

shot 00-start
xdotool mousemove $up click 1; shot 01-click-up                # 6
xdotool mousemove $down click 1 click 1; shot 02-down-twice    # 4
xdotool mousedown 1; sleep 0.25; import -window root "$out/03-down-pressed.png"
sleep 0.6; xdotool mouseup 1; shot 04-down-held                # repeats to 0
xdotool mousemove $up mousedown 1; sleep 1.0; xdotool mouseup 1; shot 05-up-held  # about 8
xdotool key Down Down Down; shot 06-down-key-three-times
xdotool mousemove $((bx + 13)) $((by + 80)) click 1; shot 07-click-track          # no change
xdotool mousedown 1 mousemove $((bx + 13)) $((by + 130)) sleep 0.2 \
  mousemove $((bx + 13)) $((by + 120)); sleep 0.2; xdotool mouseup 1; shot 08-drag-track
xdotool mousemove $up mousedown 1 sleep 0.1 mousemove $((bx + 60)) $((by + 10))
sleep 1.0; import -window root "$out/09-held-outside.png"
xdotool mousemove $up; sleep 0.8; xdotool mouseup 1; shot 10-back-in-no-repeat
xdotool key Right; shot 11-right-key-to-edit
xdotool key shift+Tab; shot 12-back-to-bar
xdotool key Left; shot 13-left-key-to-button
xdotool key Right; shot 14-right-from-button-to-bar
xdotool key Return; shot 15-enter-nothing
