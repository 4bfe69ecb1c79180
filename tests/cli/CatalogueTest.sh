#!/usr/bin/env bash
# Every text of the renderer marked for translation has its Japanese text in
# po/ja.po, with the same placeholders: a text added or changed in cli/ without
# its translation would be printed in English under a Japanese locale.
# Usage: CatalogueTest.sh SOURCE-FOLDER
set -euo pipefail
source=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$source"
xgettext --language=C++ --from-code=UTF-8 --keyword=Tr --keyword=N_ --omit-header -o "$work/texts.pot" cli/*.cpp
if ! msgcmp po/ja.po "$work/texts.pot" || ! msgfmt -c -o /dev/null po/ja.po; then
  echo "FAIL: po/ja.po lacks texts of cli/: msgmerge --update po/ja.po the texts (xgettext as above), then translate"
  exit 1
fi
# No text the program no longer has.
obsolete=$(msgcomm --less-than=2 --no-location po/ja.po "$work/texts.pot" -o - | grep -c '^msgid "[^"]' || true)
[ "$obsolete" = 0 ] || { echo "FAIL: po/ja.po keeps $obsolete texts that cli/ no longer has"; exit 1; }
echo "po/ja.po is complete"
