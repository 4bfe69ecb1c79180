// The command line of lsystem-render: the window's fields as texts, the depth,
// mode, colour, seed, outputs, line style, animation and threads. Running the
// Draw is not done here.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/RenderOutput.h"
#include "engine/DrawCommand.h"
#include "runtime/Color.h"
#include "runtime/SvgWriter.h"

namespace cli {

inline constexpr std::string_view ProgramName = "lsystem-render";

// The seed when --seed is not given, so that runs repeat.
inline constexpr std::uint32_t DefaultSeed = 0;

// --size: the side of the square canvas; the window's canvas is 400.
inline constexpr int DefaultCanvasSize = 400;
inline constexpr int MaxCanvasSize = 16384;

// "-" for --params and -o: standard input and output.
inline constexpr std::string_view StandardStream = "-";

// What the run does: draw, or print the help or the version and stop.
enum class RenderAction { Draw, Help, Version };

struct RenderOptions {
  RenderAction Action = RenderAction::Draw;
  std::string Params;  // parameter file read before the options below apply; empty: none
  // What the options set; unset fields come from the parameter file or the defaults.
  std::array<std::optional<std::string>, 10> Edit;
  std::optional<std::int32_t> Depth;
  int RulesGiven = 0;  // once a --rule is given, the rule fields not given are empty
  std::int32_t DrawMode = 0;
  rtl::TColor LineColor = rtl::clBlue;
  std::uint32_t Seed = DefaultSeed;
  bool Stats = false;
  std::string Output;                   // empty: no picture
  std::optional<PictureFormat> Format;  // --format, else the extension of Output
  int CanvasSize = DefaultCanvasSize;
  bool Frame = true;  // --no-frame leaves the black frame out
  std::uint64_t SvgMaxSegments = rtl::SvgWriter::DefaultMaxSegments;
  unsigned Threads = 0;  // 0: one per available CPU
  // --line-width, in pixels of the 400 canvas; unset: the window's one-pixel line.
  std::optional<double> LineWidth;
  bool Antialias = false;
  std::optional<rtl::TColor> Background = rtl::clWhite;  // --background none: nullopt
  int AnimateFrames = 0;   // --animate; 0: a still picture
  std::optional<int> Fps;  // --fps; unset: DefaultFps
};

inline constexpr int DefaultFps = 25;
inline constexpr int MaxAnimateFrames = 10000;
inline constexpr int MaxFps = 1000;
inline constexpr double MaxLineWidth = 400;
// An animation keeps 8 bytes a pixel while it is drawn.
inline constexpr int MaxAnimationSize = 4096;

// Bad usage; the message names the option or value at fault, without the
// program's name.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws UsageError. --help and --version end the reading where they stand.
RenderOptions ParseRenderOptions(const std::vector<std::string_view>& args);

// The picture's type: --format, or the output's extension.
PictureFormat OutputFormat(const RenderOptions& options);

// What --help prints: the usage line and one description per option.
std::string HelpText();

// The fields of the Draw: base (the defaults, or what the parameter file held)
// with the options laid over it.
engine::DrawFields ResolveFields(const RenderOptions& options, engine::DrawFields base);

// The defaults with the parameter file, when one is named, read over them ("-":
// from in); the depth is clamped as the digit bar clamps it. Throws rtl errors.
engine::DrawFields BaseFields(const RenderOptions& options, std::istream& in);

}  // namespace cli
