#include "cli/RenderOptions.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "app/ParamFile.h"
#include "cli/StandardInput.h"
#include "engine/Defaults.h"
#include "runtime/NumberConversion.h"

namespace cli {

namespace {

// One option: its names, the value it takes (empty: a switch), its help line
// and what it sets. Every option of the renderer is one row of Options below;
// the reading, the help and the messages all come from that table.
struct Option {
  std::string_view Long;   // "--depth"
  std::string_view Short;  // "-o", or empty
  std::string_view Value;  // "N" in the help; empty for a switch
  std::string_view Help;
  void (*Set)(RenderOptions& options, std::string_view name, std::string_view value);
};

std::string Quoted(std::string_view value) { return "'" + std::string(value) + "'"; }

// A decimal number without sign, spaces or a leading "+", within [min, max].
template <typename T>
T Whole(std::string_view name, std::string_view value, T min = std::numeric_limits<T>::min(),
        T max = std::numeric_limits<T>::max()) {
  T number{};
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  const bool whole = !value.empty() && value.front() != '+' && end == value.data() + value.size();
  if (!whole || error == std::errc::invalid_argument)
    throw UsageError(std::string(name) + ": " + Quoted(value) + " is not a whole number");
  if (error == std::errc::result_out_of_range || number < min || number > max)
    throw UsageError(std::string(name) + ": " + Quoted(value) + " is not between " + std::to_string(min) +
                     " and " + std::to_string(max));
  return number;
}

// Sets field index of the window (0 = Edit1).
template <std::size_t Index>
void Field(RenderOptions& options, std::string_view, std::string_view value) {
  options.Edit[Index] = std::string(value);
}

void Rule(RenderOptions& options, std::string_view name, std::string_view value) {
  if (options.RulesGiven == 5) throw UsageError(std::string(name) + ": at most 5 rules, " + Quoted(value) + " is the 6th");
  options.Edit[std::size_t(5 + options.RulesGiven++)] = std::string(value);
}

void Depth(RenderOptions& options, std::string_view name, std::string_view value) {
  // Any depth is taken and clamped, as the digit bar clamps what it is given.
  const long long depth = Whole<long long>(name, value);
  options.Depth = std::int32_t(std::clamp<long long>(depth, engine::MinDepth, engine::MaxDepth));
}

void Mode(RenderOptions& options, std::string_view name, std::string_view value) {
  if (value != "0" && value != "1") throw UsageError(std::string(name) + ": " + Quoted(value) + " is not 0 or 1");
  options.DrawMode = value == "1" ? 1 : 0;
}


// A colour RRGGBB in hexadecimal, or nothing when value is not one.
std::optional<rtl::TColor> HexRgb(std::string_view value) {
  std::uint32_t rgb = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), rgb, 16);
  if (value.size() != 6 || error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return rtl::RGBColor(int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

rtl::TColor Rgb(std::string_view name, std::string_view value) {
  if (const std::optional<rtl::TColor> color = HexRgb(value)) return *color;
  throw UsageError(std::string(name) + ": " + Quoted(value) + " is not a colour RRGGBB");
}

void LineWidth(RenderOptions& options, std::string_view name, std::string_view value) {
  // "." in every locale, and the locale's own separator instead, as for the
  // field texts; never both.
  std::string text(value);
  const char separator = rtl::DecimalSeparator();
  if (separator != '.' && text.find('.') == std::string::npos) std::replace(text.begin(), text.end(), separator, '.');
  double width = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(width > 0) ||
      width > MaxLineWidth)
    throw UsageError(std::string(name) + ": " + Quoted(value) + " is not a width above 0 and up to 400");
  options.LineWidth = width;
}

void Background(RenderOptions& options, std::string_view name, std::string_view value) {
  if (value == "none") {
    options.Background.reset();
    return;
  }
  options.Background = HexRgb(value);
  if (!options.Background)
    throw UsageError(std::string(name) + ": " + Quoted(value) + " is not a colour RRGGBB or none");
}

void Format(RenderOptions& options, std::string_view name, std::string_view value) {
  options.Format = FormatNamed(value);
  if (!options.Format)
    throw UsageError(std::string(name) + ": " + Quoted(value) + " is not one of " + FormatNames());
}

void Output(RenderOptions& options, std::string_view name, std::string_view value) {
  if (value.empty()) throw UsageError(std::string(name) + ": the file name is empty");
  options.Output = std::string(value);
}

void Params(RenderOptions& options, std::string_view name, std::string_view value) {
  if (value.empty()) throw UsageError(std::string(name) + ": the file name is empty");
  options.Params = std::string(value);
}

const Option Options[] = {
    {"--axiom", "", "TEXT", "the axiom", Field<4>},
    {"--rule", "", "TEXT", "a rule such as F=F+F--F+F, up to 5; the first given\nreplaces all the default rules", Rule},
    {"--depth", "", "N", "recursion depth, clamped to 0..14 (default 5)", Depth},
    {"--start", "", "TEXT", "start angle in degrees", Field<0>},
    {"--turn", "", "TEXT", "turn angle in degrees", Field<1>},
    {"--scale", "", "TEXT", "step-size factor per expansion", Field<2>},
    {"--noise", "", "TEXT", "angular noise in radians", Field<3>},
    {"--mode", "", "0|1", "0 draws at once, 1 segment by segment (same picture)", Mode},
    {"--color", "", "RRGGBB", "line colour in hexadecimal (default 0000FF)",
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.LineColor = Rgb(n, v); }},
    {"--seed", "", "N", "seed of the noise, 0..4294967295 (default 0)",
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.Seed = Whole<std::uint32_t>(n, v); }},
    {"--params", "", "FILE", "read a parameter file first (- for standard input);\nthe other options override it",
     Params},
    {"--output", "-o", "FILE", "write the picture to FILE, - for standard output", Output},
    {"--format", "", "TYPE", "picture type bmp, jpg, png, svg or webp: needed with\n-o -, wins over the extension",
     Format},
    {"--size", "", "N", "N x N canvas, 1..16384, figure scaled (default 400)",
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.CanvasSize = Whole(n, v, 1, MaxCanvasSize); }},
    {"--no-frame", "", "", "leave out the black frame",
     [](RenderOptions& o, std::string_view, std::string_view) { o.Frame = false; }},
    {"--line-width", "", "W", "line width in pixels of the 400 canvas, scaled with\n--size (default: one pixel); PNG, SVG and WebP",
     LineWidth},
    {"--antialias", "", "", "smooth lines (PNG, WebP; SVG viewers smooth anyway)",
     [](RenderOptions& o, std::string_view, std::string_view) { o.Antialias = true; }},
    {"--background", "", "RRGGBB|none", "ground colour, none: transparent (default FFFFFF);\nPNG, SVG and WebP",
     Background},
    {"--animate", "", "FRAMES", "write the drawing as an animated WebP of FRAMES\nframes, 1..10000; the last is the picture",
     [](RenderOptions& o, std::string_view n, std::string_view v) {
       o.AnimateFrames = Whole(n, v, 1, MaxAnimateFrames);
     }},
    {"--fps", "", "N", "frames a second of --animate, 1..1000 (default 25)",
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.Fps = Whole(n, v, 1, MaxFps); }},
    {"--svg-max-segments", "", "N", "refuse an SVG of more segments (default 2000000)",
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.SvgMaxSegments = Whole<std::uint64_t>(n, v); }},
    {"--threads", "", "N", "threads of a pass, 0: one per available CPU (default)",
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.Threads = Whole(n, v, 0u, 4096u); }},
    {"--stats", "", "", "print one JSON line of counts, box and times",
     [](RenderOptions& o, std::string_view, std::string_view) { o.Stats = true; }},
    {"--help", "-h", "", "print this help and exit",
     [](RenderOptions& o, std::string_view, std::string_view) { o.Action = RenderAction::Help; }},
    {"--version", "", "", "print the version and exit",
     [](RenderOptions& o, std::string_view, std::string_view) { o.Action = RenderAction::Version; }},
};

const Option* Find(std::string_view name) {
  for (const Option& option : Options)
    if (name == option.Long || (!option.Short.empty() && name == option.Short)) return &option;
  return nullptr;
}

// The picture options against the type they are written in.
void CheckPictureOptions(const RenderOptions& options, PictureFormat format) {
  const bool palette = format == PictureFormat::Bmp || format == PictureFormat::Jpeg;
  if (palette && (options.LineWidth || options.Antialias))
    throw UsageError(std::string(options.LineWidth ? "--line-width" : "--antialias") +
                     " needs PNG, SVG or WebP: BMP and JPEG keep the window's one-pixel lines");
  if (palette && options.Background != rtl::clWhite)
    throw UsageError("--background needs PNG, SVG or WebP: BMP and JPEG keep the window's white canvas");
  if (options.AnimateFrames > 0 && format != PictureFormat::WebP)
    throw UsageError("--animate writes WebP: name a .webp file or give --format webp");
  if (options.AnimateFrames == 0 && format == PictureFormat::WebP)
    throw UsageError("WebP is written for --animate only");
  if (options.AnimateFrames > 0 && options.CanvasSize > MaxAnimationSize)
    throw UsageError("--animate: the canvas may be up to --size " + std::to_string(MaxAnimationSize));
}

// The checks that need the whole command line.
void CheckTogether(const RenderOptions& options) {
  if (options.Fps && options.AnimateFrames == 0) throw UsageError("--fps needs --animate");
  if (options.Output.empty()) {
    if (options.Format) throw UsageError("--format: no picture is written without -o");
    return;
  }
  if (options.Output == StandardStream) {
    if (!options.Format) throw UsageError("-o -: standard output needs --format " + FormatNames());
    if (options.Stats) throw UsageError("--stats: standard output already takes the picture of -o -");
  } else if (!options.Format && !FormatOfPath(options.Output)) {
    throw UsageError("-o: " + Quoted(options.Output) +
                     " has no known extension (.bmp, .jpg, .jpeg, .png, .svg, .webp); choose the type with --format");
  }
  CheckPictureOptions(options, OutputFormat(options));
}

}  // namespace

RenderOptions ParseRenderOptions(const std::vector<std::string_view>& args) {
  RenderOptions options;
  options.LineColor = engine::DefaultLineColor;
  for (std::size_t i = 0; i < args.size() && options.Action == RenderAction::Draw; ++i) {
    std::string_view name = args[i];
    std::optional<std::string_view> value;
    if (const std::size_t equals = name.find('='); name.starts_with("--") && equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    } else if (name.size() > 2 && name[0] == '-' && name[1] != '-' && Find(name.substr(0, 2))) {
      // A short option with its value attached, as -ofigure.png.
      value = name.substr(2);
      name = name.substr(0, 2);
    }
    const Option* option = Find(name);
    if (!option) {
      if (name.starts_with('-') && name != StandardStream) throw UsageError("unknown option " + Quoted(name));
      throw UsageError("unexpected argument " + Quoted(name));
    }
    if (option->Value.empty() && value) throw UsageError(std::string(name) + " takes no value");
    if (!option->Value.empty() && !value) {
      if (i + 1 >= args.size()) throw UsageError(std::string(name) + " needs a value " + std::string(option->Value));
      value = args[++i];
    }
    option->Set(options, name, value.value_or(""));
  }
  if (options.Action == RenderAction::Draw) CheckTogether(options);
  return options;
}

PictureFormat OutputFormat(const RenderOptions& options) {
  if (options.Format) return *options.Format;
  return FormatOfPath(options.Output).value_or(PictureFormat::Bmp);
}

std::string HelpText() {
  // Descriptions start in this column; a help text's line breaks continue there.
  constexpr std::size_t Column = 26;
  const std::string indent = "\n" + std::string(Column, ' ');
  std::string text = "Usage: " + std::string(ProgramName) +
                     " [OPTION]...\n"
                     "Draws one L-system figure as the window's Draw does, without a window.\n"
                     "Each TEXT is taken as the window's field would hold it; numbers take \".\"\n"
                     "or the locale's decimal separator.\n\n";
  for (const Option& option : Options) {
    std::string line = option.Short.empty() ? "      " : "  " + std::string(option.Short) + ", ";
    line.append(option.Long);
    if (!option.Value.empty()) line.append(" ").append(option.Value);
    if (line.size() < Column) line.append(Column - line.size(), ' ');
    else line += indent;
    for (const char c : option.Help) c == '\n' ? line += indent : line += c;
    text += line + "\n";
  }
  text += "\nExit status: 0 done, 1 the Draw or the output failed, 2 bad usage.\n";
  return text;
}

engine::DrawFields ResolveFields(const RenderOptions& options, engine::DrawFields base) {
  if (options.RulesGiven > 0)
    for (std::size_t k = 5; k < 10; ++k) base.Edit[k].clear();
  for (std::size_t k = 0; k < options.Edit.size(); ++k)
    if (options.Edit[k]) base.Edit[k] = *options.Edit[k];
  if (options.Depth) base.Depth = *options.Depth;
  base.DrawMode = options.DrawMode;
  return base;
}

namespace {

// Takes a load into draw fields, clamping the depth as the digit bar's setter does.
class FieldsSink final : public ParamSink {
 public:
  explicit FieldsSink(engine::DrawFields& fields) : fields_(fields) {}
  void SetDepth(std::int32_t depth) override {
    fields_.Depth = std::clamp(depth, engine::MinDepth, engine::MaxDepth);
  }
  void SetField(int index, const std::string& text) override { fields_.Edit[std::size_t(index)] = text; }

 private:
  engine::DrawFields& fields_;
};

// The eleven lines of a parameter file from a stream; what follows them is
// never read, so an endless input ends there too. A failed read is an error,
// not an end.
std::string ReadParamLines(std::istream& in) {
  std::string bytes, line;
  for (int k = 0; k < 11 && std::getline(in, line); ++k) bytes += line + "\n";
  CheckInput(in);
  return bytes;
}

}  // namespace

engine::DrawFields BaseFields(const RenderOptions& options, std::istream& in) {
  engine::DrawFields fields = engine::DefaultFields();
  if (options.Params.empty()) return fields;
  FieldsSink sink(fields);
  if (options.Params == StandardStream)
    ReadParamFile(ReadParamLines(in), sink);
  else
    LoadParamFile(options.Params, sink);
  return fields;
}

}  // namespace cli
