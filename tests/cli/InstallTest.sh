#!/usr/bin/env bash
# Installs the built tree into a temporary DESTDIR and checks what a desktop
# user gets: both programs, their manual pages in English and Japanese (every
# renderer option in each), the renderer's Japanese catalogue and bash
# completion, the examples, the documents, the desktop entry, the AppStream
# metainfo and the icon at every size.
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
manuals=(man1 ja/man1)
manual_page_renders() {  # NAME
  local folder warnings
  for folder in "${manuals[@]}"; do
    present "share/man/$folder/$1.1"
    command -v man >/dev/null || continue
    # The pages hold Japanese text, which troff finds only in a UTF-8 locale;
    # C.UTF-8 is in every glibc, whatever locale the user has.
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/$folder/$1.1" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$folder/$1.1: $warnings"
  done
}
manual_page_renders lsystem-render
for folder in "${manuals[@]}"; do
  page=$share/man/$folder/lsystem-render.1
  grep -qF /usr/share/lsystem/examples/ "$page" || fail "$folder/lsystem-render.1 does not name the installed examples"
  for option in $("$build/cli/lsystem-render" --help | grep -oE '^ +(-[a-z], )?--[a-z-]+' | sed 's/.*--/--/'); do
    grep -qF -- "${option//-/\\-}" "$page" || fail "$folder/lsystem-render.1 does not describe $option"
  done
done
present share/locale/ja/LC_MESSAGES/lsystem-render.mo
# The installed renderer finds its catalogue from where it is, a DESTDIR too.
if [ -e "${LSYS_TEST_LOCPATH:-}/ja_JP.UTF-8" ]; then
  usage=$(LOCPATH=$LSYS_TEST_LOCPATH LC_ALL=ja_JP.UTF-8 "$root/usr/bin/lsystem-render" --help | head -n 1)
  [ "$usage" = "使い方: lsystem-render [オプション]..." ] || fail "the installed renderer's help in Japanese begins '$usage'"
fi
# The bash completion, sourced as bash-completion does, completes a prefix.
present share/bash-completion/completions/lsystem-render
completes() {  # EXPECTED WORD...: the words offered for the last word
  local expected=$1 got
  shift
  got=$(bash -c 'source "$0"; COMP_WORDS=(lsystem-render "$@"); COMP_CWORD=$#
    $(complete -p lsystem-render | sed -E "s/.*-F ([^ ]+).*/\1/"); echo "${COMPREPLY[*]}"' \
    "$share/bash-completion/completions/lsystem-render" "$@")
  [ "$got" = "$expected" ] || fail "completing '$*' gives '$got', not '$expected'"
}
completes --axiom --ax
completes "--start --stats" --sta
completes png --format p
completes "0 1" --mode ""
completes "" --turn ""
for example in "$source"/examples/*.dat; do
  cmp -s "$example" "$share/lsystem/examples/$(basename "$example")" || fail "example $(basename "$example") is not installed"
done
for document in README.md README.ja.md LICENSE; do
  cmp -s "$source/$document" "$share/doc/lsystem/$document" || fail "$document is not installed"
done
present share/doc/lsystem/gallery/README.md

if [ -x "$build/app/lsystem" ]; then
  present bin/lsystem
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
  present share/metainfo/lsystem.metainfo.xml
  # validate-tree checks the metainfo against the installed desktop entry and
  # icons. The id is the desktop entry's name, lsystem, not a reverse domain
  # name: the program has no domain of its own to name it by.
  if command -v appstreamcli >/dev/null; then
    report=$(appstreamcli validate-tree --no-net --override=cid-desktopapp-is-not-rdns=info "$root/usr" 2>&1) ||
      fail "appstreamcli validate-tree: $report"
  fi
fi
[ "$failures" = 0 ] && echo "installed and complete"
exit $((failures > 0))
