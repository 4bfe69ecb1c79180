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
# shellcheck source=tests/app/RealWindowLib.sh
source "$(dirname "$0")/RealWindowLib.sh"
xvfb_session "$@"

# A home of its own, with what Qt's dialogs would have kept from a run before.
printf '[FileDialog]\nlastVisited=file:///\nviewMode=List\n' >"$XDG_CONFIG_HOME/QtProject.conf"
configuration() {  # what is in the configuration folder, with times and contents
  (cd "$XDG_CONFIG_HOME" && find . -exec ls -ld --time-style=+%s.%N {} \; -type f -exec md5sum {} \;) | sort
}
before=$(configuration)
start

xdotool key alt+d

# The canvas is at (16, 16) of the window; the figure fills the square from
# canvas row 10 to 390. Qt animates the accelerator's press, so poll briefly.
wait_figure "no figure on the canvas after Alt+D"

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
