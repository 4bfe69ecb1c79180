#!/usr/bin/env bash
# scripts/gallery.sh in copies of the examples and the gallery, under the C
# locale and a German one: the same page comes out, every example in it.
# Usage: GalleryTest.sh SOURCE-FOLDER RENDERER
set -euo pipefail
source=$(realpath "$1")
renderer=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for locale in C de_DE.UTF-8; do
  copy=$work/$locale
  mkdir -p "$copy/scripts" "$copy/docs"
  cp "$source/scripts/gallery.sh" "$copy/scripts/"
  cp -r "$source/examples" "$copy/"
  cp -r "$source/docs/gallery" "$copy/docs/"
  if ! LC_ALL=$locale bash "$copy/scripts/gallery.sh" "$renderer" >"$work/log" 2>&1; then
    echo "FAIL: gallery.sh under $locale:"; cat "$work/log"; exit 1
  fi
done
if ! diff "$work/C/docs/gallery/README.md" "$work/de_DE.UTF-8/docs/gallery/README.md"; then
  echo "FAIL: the page depends on the locale"; exit 1
fi
for example in "$source"/examples/*.dat; do
  grep -qF "(../../examples/$(basename "$example"))" "$work/C/docs/gallery/README.md" ||
    { echo "FAIL: $(basename "$example") is not in the page"; exit 1; }
done
echo "the same page under both locales"
