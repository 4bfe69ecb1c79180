#!/usr/bin/env bash
# Renders every parameter file in examples/ to docs/gallery/<name>.png on the
# 400 × 400 canvas, a few large antialiased pictures and one animation of the
# drawing, and rewrites their tables in docs/gallery/README.md.
# Usage: scripts/gallery.sh [path/to/lsystem-render]
# Without an argument it uses $LSYSTEM_RENDER or build/cli/lsystem-render,
# building that program first when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
# The tables list the examples in the same order whatever the user's locale.
export LC_ALL=C.UTF-8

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

# Large pictures: name, colour, line width in pixels of the 400 canvas.
large_rows=""
for picture in "plant-bush 2e7d32 0.6" "koch-snowflake 1565c0 0.5" "default-penrose-rhombs 0000ff 0.4" \
               "gosper-curve 6a1b9a 0.5"; do
  read -r name color width <<<"$picture"
  "$renderer" --params "examples/$name.dat" --size 1600 --antialias --line-width "$width" --color "$color" \
    -o "$out/large-$name.png"
  large_rows+="| <a href=\"large-$name.png\"><img src=\"large-$name.png\" width=\"400\" alt=\"$name\"></a> |"
  large_rows+=" \`--params examples/$name.dat --size 1600 --antialias --line-width $width --color $color\` |"$'\n'
done
# The drawing as the window's mode 1 shows it, segment by segment.
animation="--params examples/plant-fern.dat --antialias --line-width 1.2 --color 2e7d32 --animate 80 --fps 20"
# shellcheck disable=SC2086
"$renderer" $animation -o "$out/drawing-plant-fern.webp"
large_rows+="| <img src=\"drawing-plant-fern.webp\" width=\"400\" alt=\"plant-fern drawn\"> | \`$animation\` |"$'\n'

# Replaces what stands between the lines $1 and $2 of the page by $3.
replace_between() {
  BEGIN_MARK=$1 END_MARK=$2 TABLE=$3 awk '
    $0 == ENVIRON["BEGIN_MARK"] { print; printf "%s", ENVIRON["TABLE"]; skip = 1; next }
    $0 == ENVIRON["END_MARK"]   { skip = 0 }
    !skip                       { print }
  ' "$readme" >"$readme.tmp"
  mv "$readme.tmp" "$readme"
}

large_begin='<!-- large:begin -->'
large_end='<!-- large:end -->'
if ! grep -qF "$large_begin" "$readme"; then
  cat >>"$readme" <<LARGE

## Large, smooth and drawn

Cairo draws these with \`--antialias\` and \`--line-width\` (in pixels of the 400
canvas, so the lines keep their weight as \`--size\` grows); \`--animate\` writes
the drawing as an animated WebP whose last frame is the still picture.

$large_begin
$large_end
LARGE
fi

replace_between "$begin" "$end" "| Figure | Name | Depth |"$'\n'"|---|---|---|"$'\n'"$rows"
replace_between "$large_begin" "$large_end" "| Picture | Options |"$'\n'"|---|---|"$'\n'"$large_rows"

echo "Rendered $count examples into $out"
du -ch "$out"/*.png "$out"/*.webp | tail -n 1
