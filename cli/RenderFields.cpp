#include "cli/RenderFields.h"

#include <algorithm>
#include <array>

#include "app/ParamFile.h"
#include "cli/Messages.h"
#include "cli/StandardInput.h"
#include "engine/Defaults.h"
#include "runtime/FileIO.h"
#include "runtime/NumberConversion.h"
#include "runtime/TextReader.h"

namespace cli {

namespace {

// Takes a load into draw fields, clamping the depth as the digit bar's setter does.
class FieldsSink final : public ParamSink {
 public:
  explicit FieldsSink(engine::DrawFields& fields) : fields_(fields) {}
  void SetDepth(std::int32_t depth) override { fields_.Depth = std::clamp(depth, engine::MinDepth, engine::MaxDepth); }
  void SetField(int index, const std::string& text) override { fields_.Edit[std::size_t(index)] = text; }
  void TakeField(int index, std::string&& text) override { fields_.Edit[std::size_t(index)] = std::move(text); }

 private:
  engine::DrawFields& fields_;
};

// The lines of a parameter file from in, piece by piece as they come (a
// terminal's lines as they are typed); what follows them is never read, so
// an endless input ends there too. A failed read is an error, not an end.
std::vector<std::string> ReadStreamLines(std::istream& in) {
  rtl::TextReader reader(ParamLineCount);
  std::array<char, 65536> piece;
  std::streambuf& source = *in.rdbuf();
  while (source.sgetc() != std::streambuf::traits_type::eof()) {
    const std::streamsize count =
        source.sgetn(piece.data(), std::min<std::streamsize>(source.in_avail(), piece.size()));
    if (!reader.Add(std::string_view(piece.data(), std::size_t(count)))) break;
  }
  CheckInput(in);
  return std::move(reader).TakeLines();
}

std::vector<std::string> ReadLinesOf(const RenderOptions& options, std::istream& in) {
  if (options.Params == StandardStream) return ReadStreamLines(in);
  rtl::TextReader reader(ParamLineCount);
  rtl::ReadFile(options.Params, [&](std::string_view piece) { return reader.Add(piece); });
  return std::move(reader).TakeLines();
}

// The file's name in messages.
std::string ParamsName(const RenderOptions& options) {
  return options.Params == StandardStream ? Tr("standard input") : options.Params;
}

void ReadParams(const RenderOptions& options, std::istream& in, RenderFields& fields) {
  const std::string name = ParamsName(options);
  std::vector<std::string> lines = Naming(name, [&] { return ReadLinesOf(options, in); });
  FieldsSink sink(fields.Fields);
  // Only line 1 is converted while reading.
  Naming(name + ":1", [&] { ::ReadParamLines(std::move(lines), sink); });
  for (std::size_t k = 0; k < fields.Origins.size(); ++k) fields.Origins[k] = name + ":" + std::to_string(k + 2);
}

}  // namespace

RenderFields ReadRenderFields(const RenderOptions& options, std::istream& in) {
  RenderFields fields{engine::DefaultFields(), {}};
  if (!options.Params.empty()) ReadParams(options, in, fields);
  engine::DrawFields& base = fields.Fields;
  if (options.RulesGiven > 0)
    for (std::size_t k = 5; k < 10; ++k) {
      base.Edit[k].clear();
      fields.Origins[k] = "--rule";
    }
  for (std::size_t k = 0; k < options.Edit.size(); ++k)
    if (options.Edit[k]) {
      base.Edit[k] = options.Edit[k]->Text;
      fields.Origins[k] = options.Edit[k]->Option;
    }
  if (options.Depth) base.Depth = *options.Depth;
  base.DrawMode = options.DrawMode;
  return fields;
}

void CheckNumberFields(const RenderFields& fields) {
  // Start, turn, scale and noise: Edit1 to Edit4, as the Draw converts them.
  for (std::size_t k = 0; k < 4; ++k) {
    if (fields.Origins[k].empty()) continue;
    Naming(fields.Origins[k], [&] { rtl::StrToFloat(fields.Fields.Edit[k]); });
  }
}

}  // namespace cli
