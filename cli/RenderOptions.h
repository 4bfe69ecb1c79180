// The command line of lsystem-render: the window's fields as texts, the depth,
// mode, colour, seed and outputs. Running the Draw is not done here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DrawCommand.h"
#include "runtime/Color.h"

namespace cli {

inline constexpr std::string_view Usage =
    "usage: lsystem-render [--axiom TEXT] [--rule TEXT]... [--depth N] [--start TEXT] [--turn TEXT]\n"
    "                      [--scale TEXT] [--noise TEXT] [--mode 0|1] [--color RRGGBB] [--seed N]\n"
    "                      [--stats] [-o FILE]\n";

// The seed when --seed is not given, so that runs repeat.
inline constexpr std::uint32_t DefaultSeed = 0;

struct RenderOptions {
  engine::DrawFields Fields;
  rtl::TColor LineColor;
  std::uint32_t Seed = DefaultSeed;
  bool Stats = false;
  std::string Output;  // empty: no file
};

// nullopt on bad usage.
std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string_view>& args);

}  // namespace cli
