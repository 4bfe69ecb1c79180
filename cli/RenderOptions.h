// The command line of lsystem-render: the window's fields as texts, the depth,
// mode, colour, seed and outputs. Running the Draw is not done here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DrawCommand.h"
#include "runtime/Color.h"
#include "runtime/SvgWriter.h"

namespace cli {

inline constexpr std::string_view Usage =
    "usage: lsystem-render [--axiom TEXT] [--rule TEXT]... [--depth N] [--start TEXT] [--turn TEXT]\n"
    "                      [--scale TEXT] [--noise TEXT] [--mode 0|1] [--color RRGGBB] [--seed N]\n"
    "                      [--stats] [--params FILE] [-o FILE]\n"
    "                      [--size N] [--no-frame] [--svg-max-segments N]\n";

// The seed when --seed is not given, so that runs repeat.
inline constexpr std::uint32_t DefaultSeed = 0;

// --size: the side of the square canvas; the window's canvas is 400.
inline constexpr int DefaultCanvasSize = 400;
inline constexpr int MaxCanvasSize = 16384;

struct RenderOptions {
  std::string Params;  // parameter file read before the options below apply; empty: none
  // What the options set; unset fields come from the parameter file or the defaults.
  std::array<std::optional<std::string>, 10> Edit;
  std::optional<std::int32_t> Depth;
  bool RulesGiven = false;  // once a --rule is given, the rule fields not given are empty
  std::int32_t DrawMode = 0;
  rtl::TColor LineColor;
  std::uint32_t Seed = DefaultSeed;
  bool Stats = false;
  std::string Output;  // empty: no file
  int CanvasSize = DefaultCanvasSize;
  bool Frame = true;  // --no-frame leaves the black frame out
  std::uint64_t SvgMaxSegments = rtl::SvgWriter::DefaultMaxSegments;
};

// nullopt on bad usage.
std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string_view>& args);

// The fields of the Draw: base (the defaults, or what the parameter file held)
// with the options laid over it.
engine::DrawFields ResolveFields(const RenderOptions& options, engine::DrawFields base);

// The defaults with the parameter file, when one is named, read over them; the
// depth is clamped as the digit bar clamps it. Throws rtl errors.
engine::DrawFields BaseFields(const RenderOptions& options);

}  // namespace cli
