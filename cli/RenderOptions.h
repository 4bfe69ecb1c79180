// The command line of lsystem-render: the window's fields as texts, the depth,
// mode, colour, seed, outputs, line style, animation and threads. Running the
// Draw is not done here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/RenderOutput.h"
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

// A field's text as an option gave it, and the option's name.
struct GivenText {
  std::string Text;
  std::string_view Option;  // "--turn"
};

struct RenderOptions {
  RenderAction Action = RenderAction::Draw;
  std::string Params;  // parameter file read before the options below apply; empty: none
  // What the options set; unset fields come from the parameter file or the defaults.
  std::array<std::optional<GivenText>, 10> Edit;
  std::optional<std::int32_t> Depth;
  int RulesGiven = 0;  // once a --rule is given, the rule fields not given are empty
  std::int32_t DrawMode = 0;
  rtl::TColor LineColor = rtl::clBlue;
  std::uint32_t Seed = DefaultSeed;
  bool Stats = false;
  bool Quiet = false;                   // --quiet: no progress line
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
  int AnimateFrames = 0;                                 // --animate; 0: a still picture
  std::optional<int> Fps;                                // --fps; unset: DefaultFps
};

inline constexpr int DefaultFps = 25;
inline constexpr int MaxAnimateFrames = 10000;
inline constexpr int MaxFps = 1000;
inline constexpr double MaxLineWidth = 400;
// An animation keeps 8 bytes a pixel while it is drawn; a still WebP is
// encoded from the whole picture, 4 bytes a pixel.
inline constexpr int MaxAnimationSize = 4096;

// Bad usage; the message names the option or value at fault, without the
// program's name.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One option of the renderer: its names, the value it takes (empty: a
// switch), its help (English, marked for the catalogue) and what it sets. The
// reading, the help, the messages and the shell completion all come from the
// one table of these rows.
struct RenderOption {
  std::string_view Long;   // "--depth"
  std::string_view Short;  // "-o", or empty
  std::string_view Value;  // "N" in the help; empty for a switch
  const char* Help;
  void (*Set)(RenderOptions& options, std::string_view name, std::string_view value);
};
std::span<const RenderOption> RenderOptionTable();

// Reads the arguments as GNU getopt_long does: options in any order, long
// names cut to any unique prefix, "--" ends the options. Throws UsageError.
// --help and --version end the reading where they stand.
RenderOptions ParseRenderOptions(const std::vector<std::string_view>& args);

// The picture's type: --format, or the output's extension.
PictureFormat OutputFormat(const RenderOptions& options);

// What --help prints: the usage line and one description per option.
std::string HelpText();
// What --version prints: the version, the copyright and the licence.
std::string VersionText();

}  // namespace cli
