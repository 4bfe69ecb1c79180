#!/usr/bin/env bash
# Clicks on three controls during a long Draw all take effect after it, each
# at its own place: the radio item 次々と描く is selected, Clear empties the
# canvas and 色選択 opens the colour dialog. Repeated TRIES times (10), since
# input held with shared point data fails only now and then.
# Usage: HeldClicksTest.sh PATH/TO/lsystem PATH/TO/WindowManager
set -euo pipefail
# shellcheck source=tests/app/RealWindowLib.sh
source "$(dirname "$0")/RealWindowLib.sh"
xvfb_session "$@"

# Dark pixels at the middle of a radio item's circle: its dot when selected.
radio_dot() {  # y of the item's circle in window coordinates
  convert "$work/shot.png" -crop "5x5+583+$(($1 - 2))" +repage -colorspace gray -threshold 50% -negate \
    -format '%[fx:round(mean*w*h)]' info:
}
kAllAtOnce=249 kOneAfterAnother=263

# One try: a figure at depth 5, then a depth-14 Draw with the three clicks
# and Esc made while it runs. Sets missed to what did not take effect.
try_clicks() {
  start
  xdotool key alt+d
  wait_figure "no figure after the first Draw"
  deepest
  xdotool key alt+d
  wait_indicator on "the depth-14 Draw did not show the busy indicator"
  xdotool mousemove --window "$window" 583 $kOneAfterAnother click 1
  xdotool mousemove --window "$window" 680 52 click 1    # クリア
  xdotool mousemove --window "$window" 680 180 click 1   # 色選択
  xdotool key Escape
  missed=()
  local opened=no
  for _ in $(seq 1 25); do
    [ -n "$(dialogs)" ] && opened=yes && break
    sleep 0.2
  done
  [ "$opened" = yes ] || missed+=(色選択)
  [ "$opened" = yes ] && xdotool key Escape
  for _ in $(seq 1 25); do
    [ -z "$(dialogs)" ] && break
    sleep 0.2
  done
  xdotool windowfocus --sync "$window"
  sleep 0.3
  import -window "$window" "$work/shot.png"
  [ "$(count 400x400+16+16 '#0000FF')" -eq 0 ] || missed+=(クリア)
  { [ "$(radio_dot $kOneAfterAnother)" -gt 0 ] && [ "$(radio_dot $kAllAtOnce)" -eq 0 ]; } || missed+=(次々と描く)
  xdotool key alt+q
  ended_with_0 "Alt+Q after the Draw"
}

# The dot the test looks for is there before any Draw.
start
import -window "$window" "$work/shot.png"
if [ "$(radio_dot $kAllAtOnce)" -eq 0 ] || [ "$(radio_dot $kOneAfterAnother)" -gt 0 ]; then
  fail "the first radio item does not show as selected at start"
fi
xdotool key alt+q
ended_with_0 "Alt+Q at start"

failed=0
tries=${TRIES:-10}
for try in $(seq 1 "$tries"); do
  try_clicks
  if [ ${#missed[@]} -gt 0 ]; then
    echo "try $try: no effect of ${missed[*]}"
    failed=$((failed + 1))
  fi
done
trap - EXIT
[ "$failed" -eq 0 ] || { echo "FAIL: $failed of $tries tries lost a click made during the Draw"; exit 1; }
echo "held clicks: in $tries tries, the radio item, Clear and the colour button clicked during a depth-14 Draw all took effect"
