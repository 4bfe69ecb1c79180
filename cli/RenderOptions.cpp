/*
 * Turns the argument list into one RenderOptions and writes the help and version texts.
 * ParseRenderOptions lets getopt_long walk the arguments, finds the table row for each value it
 * returns and calls that row's setter, which converts the text and stores it or throws UsageError.
 * A setter judges its own value alone; rules that join several options wait for CheckTogether,
 * once the whole line is read. Reading, error messages and help share the one table, so a new row
 * reaches them all. Because getopt_long works on globals, two parses must not run at the same
 * time.
 */
#include "cli/RenderOptions.h"

#include <algorithm>
#include <charconv>
#include <getopt.h>
#include <limits>

#include "cli/Messages.h"
#include "engine/Defaults.h"
#include "runtime/NumberConversion.h"

namespace cli {

namespace {

// A decimal number without sign, spaces or a leading "+", within [min, max].
template <typename T>
T Whole(std::string_view name, std::string_view value, T min = std::numeric_limits<T>::min(),
        T max = std::numeric_limits<T>::max()) {
  // from_chars leaves number alone on failure, hence the zero start. It reads a minus for signed
  // types only: --size -1 goes on to the range check, while --seed -1 is refused as no whole
  // number.
  T number{};
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // Text left over after the digits, as in "12x", is refused. A number too long for T still ends
  // at the end of the text, so it passes here and gets the range message below.
  const bool whole = !value.empty() && value.front() != '+' && end == value.data() + value.size();
  if (!whole || error == std::errc::invalid_argument)
    throw UsageError(Tr("%s: %s is not a whole number", {name, Quoted(value)}));
  // On overflow number is still 0, which may lie inside the range, so the error code has to be
  // tested beside the bounds. A value such as 5000 for --threads fits the type and is caught by
  // the bounds alone.
  if (error == std::errc::result_out_of_range || number < min || number > max)
    throw UsageError(
        Tr("%s: %s is not between %s and %s", {name, Quoted(value), std::to_string(min), std::to_string(max)}));
  return number;
}

// Sets field index of the window (0 = Edit1).
template <std::size_t Index>
void Field(RenderOptions& options, std::string_view name, std::string_view value) {
  // The value is copied because it points into the parser's argument strings, which end with the
  // parse. The name is kept as a view, so it must be one of the table's literals. Giving the
  // option again replaces the earlier text.
  options.Edit[Index] = GivenText{std::string(value), name};
}

// Rules add up where other options replace: the first goes to Edit[5], the fifth to Edit[9]. A
// sixth would index one past the array of ten, so the count is tested before it is used.
void Rule(RenderOptions& options, std::string_view name, std::string_view value) {
  if (options.RulesGiven == 5) throw UsageError(Tr("%s: at most 5 rules, %s is the 6th", {name, Quoted(value)}));
  options.Edit[std::size_t(5 + options.RulesGiven++)] = GivenText{std::string(value), name};
}

void Depth(RenderOptions& options, std::string_view name, std::string_view value) {
  // Any depth is taken and clamped, as the digit bar clamps what it is given.
  const long long depth = Whole<long long>(name, value);
  // The clamp works on the long long, before the cast narrows it: 4294967297 becomes the greatest
  // depth instead of wrapping to 1. Text beyond long long has already been refused by Whole.
  options.Depth = std::int32_t(std::clamp<long long>(depth, engine::MinDepth, engine::MaxDepth));
}

void Mode(RenderOptions& options, std::string_view name, std::string_view value) {
  if (value != "0" && value != "1") throw UsageError(Tr("%s: %s is not 0 or 1", {name, Quoted(value)}));
  options.DrawMode = value == "1" ? 1 : 0;
}

// A colour RRGGBB in hexadecimal, or nothing when value is not one.
std::optional<rtl::TColor> HexRgb(std::string_view value) {
  // The length test refuses short forms such as "FFF", and the end test refuses "0x00FF", where
  // the reading stops at the x. Both letter cases are taken.
  std::uint32_t rgb = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), rgb, 16);
  if (value.size() != 6 || error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  // The digits are split from the top: 3366CC gives red 51, green 102 and blue 204.
  return rtl::RGBColor(int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

rtl::TColor Rgb(std::string_view name, std::string_view value) {
  if (const std::optional<rtl::TColor> color = HexRgb(value)) return *color;
  throw UsageError(Tr("%s: %s is not a colour RRGGBB", {name, Quoted(value)}));
}

void LineWidth(RenderOptions& options, std::string_view name, std::string_view value) {
  // "." in every locale, and the locale's own separator instead, as for the
  // field texts; never both.
  std::string text(value);
  const char separator = rtl::DecimalSeparator();
  // With a comma as separator "1,5" becomes "1.5". "1.234,5" has a point already, so its comma
  // stays, from_chars stops there and the text is refused.
  if (separator != '.' && text.find('.') == std::string::npos) std::replace(text.begin(), text.end(), separator, '.');
  double width = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
  // from_chars also reads "nan" and "inf". The negated comparison catches the first, since NaN > 0
  // is false, and the upper limit catches the second.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(width > 0) || width > MaxLineWidth)
    throw UsageError(Tr("%s: %s is not a width above 0 and up to 400", {name, Quoted(value)}));
  options.LineWidth = width;
}

// An empty optional means a transparent ground, yet HexRgb also returns one for text it cannot
// read. So "none" is settled first and returns; after that an empty result can only be an error.
void Background(RenderOptions& options, std::string_view name, std::string_view value) {
  if (value == "none") {
    options.Background.reset();
    return;
  }
  options.Background = HexRgb(value);
  if (!options.Background) throw UsageError(Tr("%s: %s is not a colour RRGGBB or none", {name, Quoted(value)}));
}

void Format(RenderOptions& options, std::string_view name, std::string_view value) {
  options.Format = FormatNamed(value);
  if (!options.Format) throw UsageError(Tr("%s: %s is not one of %s", {name, Quoted(value), FormatNames()}));
}

void Output(RenderOptions& options, std::string_view name, std::string_view value) {
  // An empty Output means "no picture" to the rest of the program, so an empty name let through
  // would pass for an option never given.
  if (value.empty()) throw UsageError(Tr("%s: the file name is empty", {name}));
  options.Output = std::string(value);
}

void Params(RenderOptions& options, std::string_view name, std::string_view value) {
  // Empty Params likewise stands for no parameter file.
  if (value.empty()) throw UsageError(Tr("%s: the file name is empty", {name}));
  options.Params = std::string(value);
}

// Long must begin with "--" and Short must be a hyphen and one letter, since the functions below
// cut names by those positions. A row's index becomes its getopt_long value and its place in the
// help, and nothing else depends on the order. Switches leave Value empty, and their setters are
// handed an empty value. Help is only marked here; HelpText translates it when it prints.
const RenderOption Options[] = {
    {"--axiom", "", "TEXT", N_("the axiom"), Field<4>},
    {"--rule", "", "TEXT", N_("a rule such as F=F+F--F+F, up to 5; the first given\nreplaces all the default rules"),
     Rule},
    {"--depth", "", "N", N_("recursion depth, clamped to 0..14 (default 5)"), Depth},
    {"--start", "", "TEXT", N_("start angle in degrees"), Field<0>},
    {"--turn", "", "TEXT", N_("turn angle in degrees"), Field<1>},
    {"--scale", "", "TEXT", N_("step-size factor per expansion"), Field<2>},
    {"--noise", "", "TEXT", N_("angular noise in radians"), Field<3>},
    {"--mode", "", "0|1", N_("0 draws at once, 1 segment by segment (same picture)"), Mode},
    {"--color", "", "RRGGBB", N_("line colour in hexadecimal (default 0000FF)"),
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.LineColor = Rgb(n, v); }},
    {"--seed", "", "N", N_("seed of the noise, 0..4294967295 (default 0)"),
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.Seed = Whole<std::uint32_t>(n, v); }},
    {"--params", "", "FILE", N_("read a parameter file first (- for standard input);\nthe other options override it"),
     Params},
    {"--output", "-o", "FILE", N_("write the picture to FILE, - for standard output"), Output},
    {"--format", "", "TYPE", N_("picture type bmp, jpg, png, svg or webp: needed with\n-o -, wins over the extension"),
     Format},
    {"--size", "", "N", N_("N x N canvas, 1..16384, figure scaled (default 400)"),
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.CanvasSize = Whole(n, v, 1, MaxCanvasSize); }},
    {"--no-frame", "", "", N_("leave out the black frame"),
     [](RenderOptions& o, std::string_view, std::string_view) { o.Frame = false; }},
    {"--line-width", "", "W",
     N_("line width in pixels of the 400 canvas, scaled with\n--size (default: one pixel); PNG, SVG and WebP"),
     LineWidth},
    {"--antialias", "", "", N_("smooth lines (PNG, WebP; SVG viewers smooth anyway)"),
     [](RenderOptions& o, std::string_view, std::string_view) { o.Antialias = true; }},
    {"--background", "", "RRGGBB|none", N_("ground colour, none: transparent (default FFFFFF);\nPNG, SVG and WebP"),
     Background},
    {"--animate", "", "FRAMES",
     N_("write the drawing as an animated WebP of FRAMES\nframes, 1..10000; the last is the picture"),
     [](RenderOptions& o, std::string_view n, std::string_view v) {
       // The lower bound of 1 keeps 0 free for its own meaning in AnimateFrames, a still picture.
       o.AnimateFrames = Whole(n, v, 1, MaxAnimateFrames);
     }},
    {"--fps", "", "N", N_("frames a second of --animate, 1..1000 (default 25)"),
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.Fps = Whole(n, v, 1, MaxFps); }},
    {"--svg-max-segments", "", "N", N_("refuse an SVG of more segments (default 2000000)"),
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.SvgMaxSegments = Whole<std::uint64_t>(n, v); }},
    {"--threads", "", "N", N_("threads of a pass, 0: one per available CPU (default)"),
     [](RenderOptions& o, std::string_view n, std::string_view v) { o.Threads = Whole(n, v, 0u, 4096u); }},
    {"--stats", "", "", N_("print one JSON line of counts, box and times"),
     [](RenderOptions& o, std::string_view, std::string_view) { o.Stats = true; }},
    {"--quiet", "", "", N_("no progress line on a terminal"),
     [](RenderOptions& o, std::string_view, std::string_view) { o.Quiet = true; }},
    {"--help", "-h", "", N_("print this help and exit"),
     [](RenderOptions& o, std::string_view, std::string_view) { o.Action = RenderAction::Help; }},
    {"--version", "", "", N_("print the version and exit"),
     [](RenderOptions& o, std::string_view, std::string_view) { o.Action = RenderAction::Version; }},
};


// The picture options against the type they are written in.
void CheckPictureOptions(const RenderOptions& options, PictureFormat format) {
  // These two types are encoded from the palette canvas, so options that change how lines or
  // ground look cannot apply to them.
  const bool palette = format == PictureFormat::Bmp || format == PictureFormat::Jpeg;
  if (palette && (options.LineWidth || options.Antialias))
    throw UsageError(Tr("%s needs PNG, SVG or WebP: BMP and JPEG keep the window's one-pixel lines",
                        {options.LineWidth ? "--line-width" : "--antialias"}));
  // The colour is compared, not whether the option was given: asking for the default white passes,
  // while none is an empty optional and so differs from white.
  if (palette && options.Background != rtl::clWhite)
    throw UsageError(Tr("--background needs PNG, SVG or WebP: BMP and JPEG keep the window's white canvas"));
  if (options.AnimateFrames > 0 && format != PictureFormat::WebP)
    throw UsageError(Tr("--animate writes WebP: name a .webp file or give --format webp"));
  // Stills and animations share the limit and differ only in the message. Other types may go up to
  // MaxCanvasSize. The animation test below needs no look at the type, as the check above has left
  // only WebP.
  if (options.AnimateFrames == 0 && format == PictureFormat::WebP && options.CanvasSize > MaxAnimationSize)
    throw UsageError(Tr("WebP: the canvas may be up to --size %s", {std::to_string(MaxAnimationSize)}));
  if (options.AnimateFrames > 0 && options.CanvasSize > MaxAnimationSize)
    throw UsageError(Tr("--animate: the canvas may be up to --size %s", {std::to_string(MaxAnimationSize)}));
}

// The checks that need the whole command line.
void CheckTogether(const RenderOptions& options) {
  if (options.Fps && options.AnimateFrames == 0) throw UsageError(Tr("--fps needs --animate"));
  // Without an output the run is only worth doing for --stats. The return skips the picture
  // checks, since there is no type to hold the options against.
  if (options.Output.empty()) {
    if (options.Format) throw UsageError(Tr("--format: no picture is written without -o"));
    if (!options.Stats) throw UsageError(Tr("nothing to do: give -o FILE for the picture, or --stats"));
    return;
  }
  // Standard output has no extension to tell the type by, and a JSON line in the same stream would
  // spoil the picture's bytes.
  if (options.Output == StandardStream) {
    if (!options.Format) throw UsageError(Tr("-o -: standard output needs --format %s", {FormatNames()}));
    if (options.Stats) throw UsageError(Tr("--stats: standard output already takes the picture of -o -"));
  } else if (!options.Format && !FormatOfPath(options.Output)) {
    throw UsageError(
        Tr("-o: %s has no known extension (.bmp, .jpg, .jpeg, .png, .svg, .webp); choose the type with --format",
           {Quoted(options.Output)}));
  }
  // A type is certain by now, from --format or a known extension, so OutputFormat does not reach
  // its fallback here.
  CheckPictureOptions(options, OutputFormat(options));
}

// getopt_long's value for row k of the table, beyond every short option's letter.
constexpr int LongValue = 256;

// The arguments as getopt_long takes them: the program's name first, each a
// writable C string, the array ended by a null pointer. getopt_long reorders
// the pointers, never the strings.
class ArgumentVector {
 public:
  // All strings are in place before the first pointer is taken. Growing the vector moves them, and
  // a short string may keep its text inside the object, so a pointer taken earlier could dangle.
  explicit ArgumentVector(const std::vector<std::string_view>& args) {
    strings_.emplace_back(ProgramName);
    strings_.insert(strings_.end(), args.begin(), args.end());
    for (std::string& text : strings_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  // Leaves out the closing null pointer, as argc does.
  int Count() const { return int(strings_.size()); }
  char** Data() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// getopt_long wants names without the leading "--". The null flag makes it return the last member,
// LongValue plus the row: --depth, row 2, comes back as 258. The all-zero entry ends the array.
std::vector<option> LongOptions() {
  std::vector<option> options;
  for (std::size_t k = 0; k < std::size(Options); ++k) {
    const char* name = Options[k].Long.data() + 2;  // the table's names are literals, ended by a null
    options.push_back({name, Options[k].Value.empty() ? no_argument : required_argument, nullptr, LongValue + int(k)});
  }
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

// ":" first: a missing value is told apart from an unknown option.
std::string ShortOptions() {
  // A letter with a colon takes a value, so the present table gives ":o:h".
  std::string letters = ":";
  for (const RenderOption& row : Options)
    if (!row.Short.empty()) letters += std::string(row.Short.substr(1)) + (row.Value.empty() ? "" : ":");
  return letters;
}

// The row of a value getopt_long gave; null for none.
const RenderOption* RowOf(int value) {
  // Letters lie below LongValue, so the two kinds of value cannot be confused.
  if (value >= LongValue && value < LongValue + int(std::size(Options))) return &Options[value - LongValue];
  for (const RenderOption& row : Options)
    if (!row.Short.empty() && row.Short[1] == value) return &row;
  return nullptr;
}

// The message for an argument getopt_long refused ('?'): written, the
// argument as given; refused, getopt_long's optopt.
std::string Refused(std::string_view written, int refused) {
  // A known row here means a switch was given a value, as in --stats=1. This test comes first
  // because a long option's value is not zero either and would be printed below as a letter.
  if (const RenderOption* row = RowOf(refused)) return Tr("%s takes no value", {row->Long});
  if (refused != 0) return Tr("unknown option %s", {Quoted("-" + std::string(1, char(refused)))});
  // For an unknown or ambiguous long name optopt is 0, so the name is taken from the argument,
  // without any "=value".
  const std::string_view name = written.substr(0, written.find('='));
  std::string matches;
  for (const RenderOption& row : Options)
    if (row.Long.starts_with(name)) matches += " " + std::string(row.Long);
  // Each match brings one space and names hold none, so the spaces count the matches: "--st"
  // collects " --start --stats" and is ambiguous.
  if (std::count(matches.begin(), matches.end(), ' ') > 1)
    return Tr("option %s is ambiguous; possibilities:%s", {Quoted(name), matches});
  return Tr("unknown option %s", {Quoted(name)});
}

// Called only with the optopt of a ':' result, which belongs to an option in the table, so the row
// is not null. The message uses the form typed: -o or --output.
std::string MissingValue(int refused) {
  const RenderOption* row = RowOf(refused);
  const std::string_view name = refused >= LongValue ? row->Long : row->Short;
  return Tr("%s needs a value %s", {name, row->Value});
}

}  // namespace

std::span<const RenderOption> RenderOptionTable() { return Options; }

RenderOptions ParseRenderOptions(const std::vector<std::string_view>& args) {
  RenderOptions options;
  options.LineColor = engine::DefaultLineColor;
  ArgumentVector argv(args);
  const std::vector<option> longOptions = LongOptions();
  const std::string shortOptions = ShortOptions();
  // getopt_long keeps its place in globals: 0 starts a new reading; its own
  // messages are replaced by the renderer's.
  optind = 0;
  opterr = 0;
  // --help or --version changes Action and so ends the loop: mistakes after it go unread, mistakes
  // before it have already thrown.
  while (options.Action == RenderAction::Draw) {
    const int found = getopt_long(argv.Count(), argv.Data(), shortOptions.c_str(), longOptions.data(), nullptr);
    if (found == -1) break;
    // getopt_long has already stepped past a refused long option, so its text stands just before
    // optind.
    if (found == '?') throw UsageError(Refused(argv.Data()[optind - 1], optopt));
    if (found == ':') throw UsageError(MissingValue(optopt));
    const RenderOption& row = *RowOf(found);
    // The setter gets the table's full name, so an error after "--dep x" speaks of --depth. optarg
    // is null for a switch.
    row.Set(options, found >= LongValue ? row.Long : row.Short, optarg ? optarg : "");
  }
  // Returns before the joint checks, which would otherwise answer a plain --help with "nothing to
  // do".
  if (options.Action != RenderAction::Draw) return options;
  // Whatever is left from optind on is not an option, and the program takes no plain arguments.
  if (optind < argv.Count()) throw UsageError(Tr("unexpected argument %s", {Quoted(argv.Data()[optind])}));
  CheckTogether(options);
  return options;
}

// --format wins: a.png with --format svg is an SVG. For options that passed the parse, the Bmp
// fallback is met only when Output is empty.
PictureFormat OutputFormat(const RenderOptions& options) {
  if (options.Format) return *options.Format;
  return FormatOfPath(options.Output).value_or(PictureFormat::Bmp);
}

std::string HelpText() {
  // Descriptions start in this column; a help text's line breaks continue there.
  constexpr std::size_t Column = 26;
  const std::string indent = "\n" + std::string(Column, ' ');
  std::string text = Tr("Usage: %s [OPTION]...\n", {ProgramName}) +
                     Tr("Draws one L-system figure as the window's Draw does, without a window.\n"
                        "Each TEXT is taken as the window's field would hold it; numbers take \".\"\n"
                        "or the locale's decimal separator.\n") +
                     "\n";
  for (const RenderOption& option : Options) {
    // Both beginnings are six characters wide, so the long names line up.
    std::string line = option.Short.empty() ? "      " : "  " + std::string(option.Short) + ", ";
    line.append(option.Long);
    if (!option.Value.empty()) line.append(" ").append(option.Value);
    // "      --depth N" has 15 characters and gets 11 spaces. --svg-max-segments N fills all 26,
    // so its description starts on the next line; name and description thus never touch.
    if (line.size() < Column) line.append(Column - line.size(), ' ');
    else line += indent;
    for (const char c : Tr(option.Help)) c == '\n' ? line += indent : line += c;
    text += line + "\n";
  }
  text.append("\n").append(Tr("Exit status: 0 done, 1 the Draw or the output failed, 2 bad usage.\n"));
  return text;
}

std::string VersionText() {
  return std::string(ProgramName) + " (lsystem) " LSYS_VERSION "\n" + "Copyright (C) 2026 The lsystem authors\n" +
         Tr("License MIT: <https://opensource.org/licenses/MIT>.\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace cli
