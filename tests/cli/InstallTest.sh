#!/usr/bin/env bash
# Installs the built tree into a temporary DESTDIR and checks what a desktop
# user gets: both programs, their manual pages (every renderer option in its
# page), the examples, the gallery, the desktop entry and the icon at every size.
# Usage: InstallTest.sh SOURCE-FOLDER BUILD-FOLDER
set -euo pipefail
source=$(realpath "$1")
build=$(realpath "$2")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
present() { [ -f "$root/usr/$1" ] || fail "$1 is not installed"; }

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
share=$root/usr/share

present bin/lsystem-render
present share/man/man1/lsystem-render.1
manual_page_renders() {  # NAME
  command -v man >/dev/null || return 0
  local warnings
  # The pages hold Japanese captions, which troff finds only in a UTF-8
  # locale; C.UTF-8 is in every glibc, whatever locale the user has.
  warnings=$(LC_ALL=C.UTF-8 man --warnings -l "$share/man/man1/$1.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$1.1: $warnings"
}
manual_page_renders lsystem-render
grep -qF /usr/share/lsystem/examples/ "$share/man/man1/lsystem-render.1" ||
  fail "lsystem-render.1 does not name the installed examples"
for option in $("$build/cli/lsystem-render" --help | grep -oE '^ +(-[a-z], )?--[a-z-]+' | sed 's/.*--/--/'); do
  grep -qF -- "${option//-/\\-}" "$share/man/man1/lsystem-render.1" || fail "lsystem-render.1 does not describe $option"
done
for example in "$source"/examples/*.dat; do
  cmp -s "$example" "$share/lsystem/examples/$(basename "$example")" || fail "example $(basename "$example") is not installed"
done
present share/doc/lsystem/gallery/README.md

if [ -x "$build/app/lsystem" ]; then
  present bin/lsystem
  present share/man/man1/lsystem.1
  manual_page_renders lsystem
  desktop=$share/applications/lsystem.desktop
  present share/applications/lsystem.desktop
  if command -v desktop-file-validate >/dev/null; then
    report=$(desktop-file-validate "$desktop" 2>&1) || true
    [ -z "$report" ] || fail "desktop-file-validate: $report"
  fi
  for size in 16 22 24 32 48 64 128 256; do
    icon=$share/icons/hicolor/${size}x${size}/apps/lsystem.png
    if [ ! -f "$icon" ]; then fail "no ${size}x${size} icon"; continue; fi
    # The PNG header's width and height, big-endian, at byte 16.
    read -r -a header < <(od -An -tu1 -j16 -N8 "$icon")
    width=$(( (header[0] << 24) + (header[1] << 16) + (header[2] << 8) + header[3] ))
    height=$(( (header[4] << 24) + (header[5] << 16) + (header[6] << 8) + header[7] ))
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "the ${size}x${size} icon is ${width}x${height}"
  done
  grep -q '<polyline' "$share/icons/hicolor/scalable/apps/lsystem.svg" || fail "the scalable icon draws nothing"
fi
[ "$failures" = 0 ] && echo "installed and complete"
exit $((failures > 0))
