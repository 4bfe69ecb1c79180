// The fields of the renderer's Draw: the defaults, the parameter file read
// over them and the options laid over both, and what each field came from,
// so that an error names its option or its file's line. Drawing is not done here.
#pragma once

#include <array>
#include <istream>
#include <string>

#include "cli/RenderOptions.h"
#include "engine/DrawCommand.h"

namespace cli {

struct RenderFields {
  engine::DrawFields Fields;
  // What gave each field: "--turn", "FILE:3", or empty for a default.
  std::array<std::string, 10> Origins;
};

// The defaults, the parameter file when one is named ("-": read from in) and
// the options over them; the depth is clamped as the digit bar clamps it.
// A failed read throws NamedError of the file (NamedError of its line for a
// depth that is no integer), whatever failed, memory included.
RenderFields ReadRenderFields(const RenderOptions& options, std::istream& in);

// Converts the number fields in the order the Draw does, so that its first
// error is thrown here as a NamedError of the field's origin.
void CheckNumberFields(const RenderFields& fields);

}  // namespace cli
