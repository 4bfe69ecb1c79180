/*
 * Tests reading, formatting and saving of parameter files: a depth line followed by ten field
 * lines. Loads mostly go into a RecordingSink, whose calls are compared with the list CallsFor
 * builds, so that order, encoding and missing fields are checked together. Reading runs a table of
 * ReadCase values through one parameterised test; the tests on real files work in the fixture's
 * ScratchFolder. Failures are compared by message, along with what they must leave untouched.
 */
#include "app/ParamFile.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "engine/Defaults.h"
#include "engine/DrawCommand.h"
#include "runtime/Bitmap8.h"
#include "runtime/Errors.h"
#include "tests/runtime/FileSizeLimit.h"
#include "tests/runtime/ScratchFolder.h"

namespace {

// Records what a load hands over, in order.
class RecordingSink : public ParamSink {
 public:
  void SetEncoding(rtl::TextEncoding encoding) override {
    calls.push_back(encoding == rtl::TextEncoding::Utf8 ? "UTF-8" : "CP932");
  }
  void SetDepth(std::int32_t depth) override { calls.push_back("depth " + std::to_string(depth)); }
  // index counts from 0 but the fields are named from 1: index 4 is recorded as Edit5.
  void SetField(int index, const std::string& text) override {
    calls.push_back("Edit" + std::to_string(index + 1) + " " + text);
  }
  std::vector<std::string> calls;
};

// Builds the full list a successful load must produce: encoding, depth, then ten fields. Fields
// not given are padded as empty, so a short file is still expected to set all ten.
std::vector<std::string> CallsFor(std::int32_t depth, std::vector<std::string> fields, const char* encoding = "UTF-8") {
  fields.resize(10);
  std::vector<std::string> calls{encoding, "depth " + std::to_string(depth)};
  for (std::size_t i = 0; i < fields.size(); ++i) calls.push_back("Edit" + std::to_string(i + 1) + " " + fields[i]);
  return calls;
}

// Eleven lines, each ended by CR LF: the depth, then the ten fields, the last of them just F=
// here.
const std::string defaultFile = "5\r\n90\r\n36\r\n1.0\r\n0.0\r\n[X]++[X]++[X]++[X]++[X]\r\n"
                                "W=YF++ZF----XF[-YF----WF]++\r\nX=+YF--ZF[---WF--XF]+\r\n"
                                "Y=-WF++XF[+++YF++ZF]-\r\nZ=--YF++++WF[+ZF++++XF]--XF\r\nF=\r\n";

// A foreign exception gets a prefix, so that its text cannot pass for an expected message.
std::string Message(const std::exception& error) {
  const auto* own = dynamic_cast<const rtl::Exception*>(&error);
  return own != nullptr ? own->Message() : std::string("foreign exception: ") + error.what();
}

class ParamFile : public ::testing::Test {
 protected:
  ScratchFolder folder_;
};

TEST_F(ParamFile, SavingTheStartValuesWritesThe154Bytes) {
  const engine::DrawFields defaults = engine::DefaultFields();
  const std::string path = folder_ / "start.dat";
  SaveParamFile(path, defaults.Depth, defaults.Edit);
  const std::string bytes = ScratchFolder::Read(path);
  EXPECT_EQ(bytes.size(), 154u);
  EXPECT_EQ(bytes, defaultFile);
}

// One input and its expected outcome. When error is set, depth, fields and encoding are not looked
// at.
struct ReadCase {
  const char* name;
  std::string bytes;
  std::int32_t depth = 0;
  std::vector<std::string> fields;  // the rest are empty
  std::optional<std::string> error;
  const char* encoding = "UTF-8";
};

// GoogleTest finds this overload by name and prints the case name instead of the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ParamFileReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ParamFileReading, HandsOverDepthThenFieldsOrNothing) {
  const ReadCase& c = GetParam();
  RecordingSink sink;
  if (c.error) {
    try {
      ReadParamFile(c.bytes, sink);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
      EXPECT_EQ(Message(error), *c.error);
    }
    // A bad depth must be found before the first call to the sink: not even the encoding is handed
    // over.
    EXPECT_TRUE(sink.calls.empty());
  } else {
    ReadParamFile(c.bytes, sink);
    EXPECT_EQ(sink.calls, CallsFor(c.depth, c.fields, c.encoding));
  }
}

ReadCase Reads(const char* name, std::string bytes, std::int32_t depth, std::vector<std::string> fields = {}) {
  return ReadCase{name, std::move(bytes), depth, std::move(fields), std::nullopt};
}
// The expected fields stay raw CP932 bytes; only the encoding call tells the sink how to read
// them.
ReadCase ReadsCp932(const char* name, std::string bytes, std::int32_t depth, std::vector<std::string> fields) {
  return ReadCase{name, std::move(bytes), depth, std::move(fields), std::nullopt, "CP932"};
}
ReadCase Fails(const char* name, std::string bytes, std::string message) {
  return ReadCase{name, std::move(bytes), 0, {}, std::move(message)};
}

const std::vector<std::string> defaultFields{"90",
                                             "36",
                                             "1.0",
                                             "0.0",
                                             "[X]++[X]++[X]++[X]++[X]",
                                             "W=YF++ZF----XF[-YF----WF]++",
                                             "X=+YF--ZF[---WF--XF]+",
                                             "Y=-WF++XF[+++YF++ZF]-",
                                             "Z=--YF++++WF[+ZF++++XF]--XF",
                                             "F="};

// Cuts two bytes, so bytes must end in CR LF.
std::string WithoutFinalLineEnd(std::string bytes) { return bytes.substr(0, bytes.size() - 2); }
std::string WithLfOnly(std::string bytes) {
  std::erase(bytes, '\r');
  return bytes;
}

// In LoneCr the CR vanishes and a and b join; in CtrlZ the rest of that line is skipped, but c on
// the next one still counts. Depths are not clamped, 20 and -3 arrive as written, and hex is taken
// with $ or 0x, $E being 14. A leading space passes, a trailing one does not. The failure messages
// quote the depth line decoded: 82 54 appears as a full-width 5 and the undecodable FF as U+FFFD,
// while a byte order mark stays part of the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamFileReading,
    ::testing::Values(
        Reads("StartValues", defaultFile, 5, defaultFields), Reads("LfOnly", WithLfOnly(defaultFile), 5, defaultFields),
        Reads("NoFinalLineEnd", WithoutFinalLineEnd(defaultFile), 5, defaultFields),
        Reads("LoneCr", "3\r\na\rb\r\n", 3, {"ab"}), Reads("CtrlZ", "4\nab\x1azz\nc\n", 4, {"ab", "c"}),
        Reads("ThreeLines", "6\r\n90\r\n36\r\n", 6, {"90", "36"}),
        Reads("NothingAfterLine11Counts", defaultFile + "extra\r\nlines\r\n", 5, defaultFields),
        // Fields get the bytes of their lines; one line that is no UTF-8
        // makes the whole file CP932, also a line that would be UTF-8.
        ReadsCp932("Cp932Field", "5\r\n\x93\xfa\x96\x7b\r\nF=\x83\x65\r\n", 5, {"\x93\xfa\x96\x7b", "F=\x83\x65"}),
        ReadsCp932("Cp932ThatLooksLikeUtf8", "5\r\nF=\xc3\xbd\r\n\x83\x5d\r\n", 5, {"F=\xc3\xbd", "\x83\x5d"}),
        ReadsCp932("Latin1", "5\r\ncaf\xe9\r\n\xff\xfe\r\n", 5, {"caf\xe9", "\xff\xfe"}),
        Reads("Utf8Field", "5\r\n日本\r\n", 5, {"日本"}), Reads("DollarHex", "$E\r\n", 14),
        Reads("ZeroXHex", "0x0E\r\n", 14), Reads("Plus", "+7\r\n", 7), Reads("LeadingSpace", " 7\r\n", 7),
        Reads("AboveTheRangeStaysRaw", "20\r\n", 20), Reads("BelowTheRangeStaysRaw", "-3\r\n", -3),
        Fails("TrailingSpace", "7 \r\n90\r\n", "'7 ' は整数ではありません"),
        Fails("Real", "7.0\r\n", "'7.0' は整数ではありません"),
        Fails("ByteOrderMark", "\xEF\xBB\xBF" + defaultFile,
              "'\xEF\xBB\xBF"
              "5' は整数ではありません"),
        Fails("Cp932Depth", "\x82\x54\r\n", "'５' は整数ではありません"),
        Fails("UndecodableDepth",
              "\xff"
              "5\r\n",
              "'\xEF\xBF\xBD"
              "5' は整数ではありません"),
        Fails("NineHexDigits", "$000000001\r\n", "'$000000001' は整数ではありません"),
        Fails("EmptyFirstLine", "\r\n90\r\n", "'' は整数ではありません"),
        Fails("EmptyFile", "", "'' は整数ではありません")),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParamFile, RoundTripKeepsEveryText) {
  // Blanks at either end, empty fields, Japanese text, a tab and a line of 100000 bytes must come
  // back unchanged. None of them holds CR, LF or Ctrl-Z, which a field cannot keep.
  const std::array<std::string, 10> fields{
      "  90  ", "", "日本語のテキスト", std::string(100000, 'F'), "\tX=F[+F]", "F", "", "W=", "ｱｲｳ", "end "};
  const std::string path = folder_ / "round.dat";
  SaveParamFile(path, 9, fields);
  EXPECT_EQ(std::ranges::count(ScratchFolder::Read(path), '\n'), 11);

  RecordingSink sink;
  LoadParamFile(path, sink);
  EXPECT_EQ(sink.calls, CallsFor(9, {fields.begin(), fields.end()}));
}

// Whatever a field holds, a line can carry only its first line without
// Ctrl-Z: the file keeps its eleven line ends and loads into the same fields.
TEST_F(ParamFile, FieldsNeverBreakTheirLine) {
  // Five values are given and the other five stay empty. The literal with Ctrl-Z is split because
  // a hex escape runs on as long as hex digits follow, and f is one.
  std::array<std::string, 10> fields{"F=F+F\nX=XX\nY=Y", "a\rb", "c\r\nd",
                                     "e\x1a"
                                     "f",
                                     "\n"};
  const std::string bytes = FormatParamFile(5, fields);
  EXPECT_EQ(std::ranges::count(bytes, '\n'), 11);
  EXPECT_EQ(std::ranges::count(bytes, '\r'), 11);
  RecordingSink sink;
  ReadParamFile(bytes, sink);
  // A field is cut at its first CR or LF, so the second gives a, not the ab that reading a lone CR
  // would give. Ctrl-Z alone is taken out, which leaves ef.
  EXPECT_EQ(sink.calls, CallsFor(5, {"F=F+F", "a", "c", "ef", ""}));
}

// The engine reads the bytes: the 5D of ゾ (83 5D) in a CP932 file is a "]",
// since its symbols are the ASCII bytes, trail bytes of Shift-JIS included.
TEST_F(ParamFile, Cp932BytesDrawAsTheyAre) {
  // Keeps the loaded values as raw bytes in a DrawFields, ready for the engine. SetEncoding is
  // left to the base class.
  class FieldsSink : public ParamSink {
   public:
    engine::DrawFields fields;
    void SetDepth(std::int32_t depth) override { fields.Depth = depth; }
    void SetField(int index, const std::string& bytes) override { fields.Edit[std::size_t(index)] = bytes; }
  };
  auto draw = [](const engine::DrawFields& fields, rtl::Bitmap8& canvas) {
    engine::BitmapTarget target(canvas);
    return engine::RunDrawCommand(engine::TheEngine(), target, fields).Segments;
  };
  FieldsSink loaded;
  // The sixth line goes to Edit[4], with 83 5D standing where the bracket closes.
  ReadParamFile("0\r\n90\r\n90\r\n1.0\r\n0.0\r\nF[+F\x83\x5d-F\r\n", loaded);
  engine::DrawFields ascii = loaded.fields;
  ascii.Edit[4] = "F[+F]-F";
  rtl::Bitmap8 fromFile(400, 400), fromAscii(400, 400);
  EXPECT_EQ(draw(loaded.fields, fromFile), 3u);
  EXPECT_EQ(draw(ascii, fromAscii), 3u);
  // Both strings hold three F, so equal counts would not show where the branch closed; comparing
  // the pixels does.
  for (int y = 0; y < 400; ++y)
    ASSERT_TRUE(std::equal(fromFile.Row(y), fromFile.Row(y) + 400, fromAscii.Row(y))) << "row " << y;
}

TEST_F(ParamFile, SavingOverALongerFileLeavesNothingOfIt) {
  const std::string path = folder_ / "over.dat";
  // Written over in place without truncation, this file would keep 4846 of its old bytes after the
  // 154 new ones.
  ScratchFolder::Write(path, std::string(5000, 'o'));
  SaveParamFile(path, 5, engine::DefaultFields().Edit);
  EXPECT_EQ(ScratchFolder::Read(path), defaultFile);
}

TEST_F(ParamFile, ErrorsNameTheirCauseAndChangeNothing) {
  // A missing file and a missing folder give different messages, and a directory counts as access
  // denied.
  const struct {
    std::string path;
    const char* message;
  } loads[] = {
      {folder_ / "missing.dat", "ファイルが見つかりません"},
      {folder_ / "no-folder/missing.dat", "ファイル名の指定が間違っています"},
      {folder_.Path().string(), "ファイルへのアクセスが拒否されました"},
  };
  for (const auto& c : loads) {
    RecordingSink sink;
    try {
      LoadParamFile(c.path, sink);
      ADD_FAILURE() << c.path << " was loaded";
    } catch (const std::exception& error) {
      EXPECT_EQ(Message(error), c.message) << c.path;
    }
    EXPECT_TRUE(sink.calls.empty()) << c.path;
  }

  // /dev/full opens but refuses the data with ENOSPC, which is 28 on Linux, so it reaches a
  // failure after opening.
  const struct {
    std::string path;
    const char* message;
  } saves[] = {
      {folder_ / "no-folder/new.dat", "ファイル名の指定が間違っています"},
      {folder_.Path().string(), "ファイルへのアクセスが拒否されました"},
      {"/dev/full", "I/O エラー (28)"},
  };
  for (const auto& c : saves) {
    try {
      SaveParamFile(c.path, 5, engine::DefaultFields().Edit);
      ADD_FAILURE() << c.path << " was saved";
    } catch (const std::exception& error) {
      EXPECT_EQ(Message(error), c.message) << c.path;
    }
  }
  // No failed save may leave a file behind, a temporary one included.
  EXPECT_TRUE(folder_.Names().empty());
}

TEST_F(ParamFile, FailedSaveKeepsTheOldFile) {
  const std::string path = folder_ / "kept.dat";
  const std::string old = "3\r\nold\r\n";
  ScratchFolder::Write(path, old);
  {
    // The write fails with EFBIG once it reaches the limit. The block around it ends the limit's
    // life before the file is read back.
    const FileSizeLimit limit(100);  // the new file needs 154 bytes
    try {
      SaveParamFile(path, 5, engine::DefaultFields().Edit);
      ADD_FAILURE() << "the save went through";
    } catch (const std::exception& error) {
      EXPECT_EQ(Message(error), "I/O エラー (" + std::to_string(EFBIG) + ")");
    }
  }
  EXPECT_EQ(ScratchFolder::Read(path), old);
  // The old name stands alone, so nothing of the failed save remains beside it.
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{"kept.dat"});
}

}  // namespace
