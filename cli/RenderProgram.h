// The renderer's whole run from its arguments: parse, draw on a fresh canvas,
// report, write the file. main() only supplies the streams.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string_view>
#include <vector>

namespace cli {

struct RenderOptions;

// Draws the figure of options and writes the picture; a failed Draw writes
// nothing, so an existing file stays as it was. PNG and BMP are drawn in slabs
// of rows of at most slabBytes. A render that takes long shows its progress
// on progressLine (a terminal), unless --quiet. Throws what the Draw or the
// output throws.
void DrawPicture(const RenderOptions& options, std::istream& in, std::ostream& out, std::size_t slabBytes,
                 std::ostream* progressLine = nullptr);

// 0 done, 1 the Draw or the output failed (message on err), 2 bad usage (the
// fault named on err's first line). --params - reads in, -o - writes out.
// progressLine: where a long render's progress line goes (a terminal), if any.
int RunRenderProgram(const std::vector<std::string_view>& args, std::istream& in, std::ostream& out, std::ostream& err,
                     std::ostream* progressLine = nullptr);
// The same with an empty standard input.
int RunRenderProgram(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err);

}  // namespace cli
