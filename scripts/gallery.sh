#!/usr/bin/env bash
# Renders every parameter file in examples/ to docs/gallery/<name>.png on the
# 400 × 400 canvas and rewrites the gallery table in docs/gallery/README.md.
# Usage: scripts/gallery.sh [path/to/lsystem-render]
# Without an argument it uses $LSYSTEM_RENDER or build/cli/lsystem-render,
# building that program first when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

renderer=${1:-${LSYSTEM_RENDER:-build/cli/lsystem-render}}
if [ ! -x "$renderer" ]; then
  if [ "$renderer" = build/cli/lsystem-render ]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j"$(nproc)" --target lsystem-render
  else
    echo "gallery.sh: $renderer is not an executable" >&2
    exit 1
  fi
fi

out=docs/gallery
readme=$out/README.md
mkdir -p "$out"

rows=""
count=0
for params in examples/*.dat; do
  name=$(basename "$params" .dat)
  # Line 1 of a parameter file is the depth.
  depth=$(head -n 1 "$params" | tr -d '\r')
  "$renderer" --params "$params" -o "$out/$name.png"
  rows+="| <img src=\"$name.png\" width=\"160\" alt=\"$name\"> | [\`$name\`](../../examples/$name.dat) | $depth |"$'\n'
  count=$((count + 1))
done

begin='<!-- gallery:begin -->'
end='<!-- gallery:end -->'
if [ ! -f "$readme" ] || ! grep -qF "$begin" "$readme"; then
  cat >"$readme" <<HEAD
# Gallery

Every parameter file in [\`examples/\`](../../examples) drawn by the renderer on
the 400 × 400 canvas, as the window draws it. Load one with パラメータ読込 in the
window, or render it larger:

    lsystem-render --params examples/koch-snowflake.dat --size 4000 -o big.png
    lsystem-render --params examples/koch-snowflake.dat -o figure.svg

\`scripts/gallery.sh\` renders them all again and rewrites the table below.

$begin
$end
HEAD
fi

table="| Figure | Name | Depth |"$'\n'"|---|---|---|"$'\n'"$rows"
# Replace what stands between the markers, keep the rest of the page.
BEGIN_MARK=$begin END_MARK=$end TABLE=$table awk '
  $0 == ENVIRON["BEGIN_MARK"] { print; printf "%s", ENVIRON["TABLE"]; skip = 1; next }
  $0 == ENVIRON["END_MARK"]   { skip = 0 }
  !skip                       { print }
' "$readme" >"$readme.tmp"
mv "$readme.tmp" "$readme"

echo "Rendered $count examples into $out"
du -ch "$out"/*.png | tail -n 1
