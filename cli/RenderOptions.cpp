#include "cli/RenderOptions.h"

#include <algorithm>
#include <charconv>

#include "app/ParamFile.h"
#include "cli/RenderOutput.h"
#include "engine/Defaults.h"

namespace cli {

namespace {

template <typename T>
bool ParseWhole(std::string_view text, T& value, int base = 10) {
  if (text.empty() || text.front() == '+') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<RenderOptions> ParseRenderOptions(const std::vector<std::string_view>& args) {
  RenderOptions options;
  options.LineColor = engine::DefaultLineColor;
  int rules = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view option = args[i];
    if (option == "--stats") {
      options.Stats = true;
      continue;
    }
    if (option == "--no-frame") {
      options.Frame = false;
      continue;
    }
    if (i + 1 >= args.size()) return std::nullopt;
    const std::string_view value = args[++i];
    auto field = [&](int index) { options.Edit[std::size_t(index)] = std::string(value); };
    if (option == "--start") field(0);
    else if (option == "--turn") field(1);
    else if (option == "--scale") field(2);
    else if (option == "--noise") field(3);
    else if (option == "--axiom") field(4);
    else if (option == "--rule") {
      if (rules == 5) return std::nullopt;
      options.RulesGiven = true;
      field(5 + rules++);
    } else if (option == "--depth") {
      long long depth = 0;
      if (!ParseWhole(value, depth)) return std::nullopt;
      options.Depth = std::int32_t(std::clamp<long long>(depth, engine::MinDepth, engine::MaxDepth));
    } else if (option == "--mode") {
      if (value != "0" && value != "1") return std::nullopt;
      options.DrawMode = value == "1" ? 1 : 0;
    } else if (option == "--color") {
      std::uint32_t rgb = 0;
      if (value.size() != 6 || !ParseWhole(value, rgb, 16)) return std::nullopt;
      options.LineColor = rtl::RGBColor(int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
    } else if (option == "--seed") {
      if (!ParseWhole(value, options.Seed)) return std::nullopt;
    } else if (option == "--size") {
      int size = 0;
      if (!ParseWhole(value, size) || size < 1 || size > MaxCanvasSize) return std::nullopt;
      options.CanvasSize = size;
    } else if (option == "--svg-max-segments") {
      if (!ParseWhole(value, options.SvgMaxSegments)) return std::nullopt;
    } else if (option == "--params") {
      options.Params = std::string(value);
    } else if (option == "-o") {
      if (!OutputFormatKnown(value)) return std::nullopt;
      options.Output = std::string(value);
    } else {
      return std::nullopt;
    }
  }
  return options;
}

engine::DrawFields ResolveFields(const RenderOptions& options, engine::DrawFields base) {
  if (options.RulesGiven)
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

}  // namespace

engine::DrawFields BaseFields(const RenderOptions& options) {
  engine::DrawFields fields = engine::DefaultFields();
  if (!options.Params.empty()) {
    FieldsSink sink(fields);
    LoadParamFile(options.Params, sink);
  }
  return fields;
}

}  // namespace cli
