// The renderer's whole run from its arguments: parse, draw on a fresh canvas,
// report, write the file. main() only supplies the streams.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

namespace cli {

// 0 done, 1 the Draw or the file failed (message on err), 2 bad usage.
int RunRenderProgram(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err);

}  // namespace cli
