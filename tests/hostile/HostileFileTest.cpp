// Hostile parameter and picture files: a single 100 MB line, binary garbage, a
// folder chosen as the file, named pipes, a loop of links, and files or folders
// that vanish between the dialog and the open. Each row ends with the right message, or loads.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>

#include "app/ParamFile.h"
#include "app/PictureExport.h"
#include "runtime/Bitmap8.h"
#include "runtime/Errors.h"
#include "runtime/NumberConversion.h"
#include "runtime/TextEncoding.h"
#include "tests/hostile/LimitedChild.h"
#include "tests/runtime/ScratchFolder.h"

namespace {

class RecordingSink : public ParamSink {
 public:
  void SetDepth(std::int32_t value) override { depth = value; }
  void SetField(int index, const std::string& text) override { fields.emplace_back(index, text); }
  std::optional<std::int32_t> depth;
  std::vector<std::pair<int, std::string>> fields;
};

std::string Garbage(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Printable ASCII and control bytes, but no line end and no Ctrl-Z.
std::string AsciiGarbage(std::size_t size, std::uint32_t seed) {
  std::string bytes = Garbage(size, seed);
  for (char& c : bytes) {
    c = static_cast<char>(c & 0x7F);
    if (c == '\n' || c == '\r' || c == '\x1a') c = '#';
  }
  return bytes;
}

enum class Action { Load, SaveParams, SavePicture };

struct FileCase {
  const char* name;
  Action action;
  // Prepares the folder and returns the path the dialog gave.
  std::function<std::string(const ScratchFolder&)> prepare;
  // The message, from the path; empty for a load that succeeds.
  std::function<std::string(const std::string&)> message;
};

std::string Pipe(const ScratchFolder& folder) {
  const std::string path = folder / "pipe.dat";
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  return path;
}

std::string LinkLoop(const ScratchFolder& folder) {
  std::filesystem::create_symlink("b.dat", folder.Path() / "a.dat");
  std::filesystem::create_symlink("a.dat", folder.Path() / "b.dat");
  return folder / "a.dat";
}

std::string Quoted(const std::string& text) { return "'" + text + "' は整数ではありません"; }

const std::string& HundredMegabytes() {
  static const std::string line(100 << 20, '7');
  return line;
}
const std::string& AsciiLine() {
  static const std::string line = AsciiGarbage(4000, 3);
  return line;
}

std::vector<FileCase> FileCases() {
  return {
      {"SingleHundredMegabyteLine", Action::Load,
       [](const ScratchFolder& folder) {
         ScratchFolder::Write(folder / "huge.dat", HundredMegabytes());
         return folder / "huge.dat";
       },
       // The message quotes its first MiB.
       [](const std::string&) { return Quoted(HundredMegabytes().substr(0, rtl::MaxQuotedBytes) + "…"); }},
      {"AsciiGarbage", Action::Load,
       [](const ScratchFolder& folder) {
         ScratchFolder::Write(folder / "ascii.dat", AsciiLine() + "\n" + Garbage(1 << 20, 4));
         return folder / "ascii.dat";
       },
       [](const std::string&) { return Quoted(AsciiLine()); }},
      {"FolderAsFileToLoad", Action::Load, [](const ScratchFolder& folder) { return folder.Path().string(); },
       [](const std::string&) { return std::string("ファイルへのアクセスが拒否されました"); }},
      {"FolderAsFileToSave", Action::SaveParams, [](const ScratchFolder& folder) { return folder.Path().string(); },
       [](const std::string&) { return std::string("ファイルへのアクセスが拒否されました"); }},
      {"FolderAsPicture", Action::SavePicture, [](const ScratchFolder& folder) { return folder.Path().string(); },
       [](const std::string& path) { return "ファイル \"" + path + "\" を作成できません。Is a directory"; }},
      {"FileVanishedBeforeLoad", Action::Load,
       [](const ScratchFolder& folder) {
         ScratchFolder::Write(folder / "gone.dat", "5\r\n");
         std::filesystem::remove(folder / "gone.dat");
         return folder / "gone.dat";
       },
       [](const std::string&) { return std::string("ファイルが見つかりません"); }},
      {"FolderVanishedBeforeSave", Action::SaveParams,
       [](const ScratchFolder& folder) {
         std::filesystem::create_directory(folder / "gone");
         std::filesystem::remove(folder / "gone");
         return folder / "gone/figure.dat";
       },
       [](const std::string&) { return std::string("ファイル名の指定が間違っています"); }},
      {"FolderVanishedBeforePicture", Action::SavePicture,
       [](const ScratchFolder& folder) {
         std::filesystem::create_directory(folder / "gone");
         std::filesystem::remove(folder / "gone");
         return folder / "gone/figure.bmp";
       },
       [](const std::string& path) { return "ファイル \"" + path + "\" を作成できません。No such file or directory"; }},
      // A named pipe with nobody at the other end reads as an empty file and
      // cannot be written; neither may block.
      {"PipeWithoutWriterToLoad", Action::Load, [](const ScratchFolder& folder) { return Pipe(folder); },
       [](const std::string&) { return Quoted(""); }},
      {"PipeWithoutReaderToSave", Action::SaveParams, [](const ScratchFolder& folder) { return Pipe(folder); },
       [](const std::string&) { return std::string("I/O エラー (6)"); }},
      {"PipeWithoutReaderAsPicture", Action::SavePicture, [](const ScratchFolder& folder) { return Pipe(folder); },
       [](const std::string& path) { return "ファイル \"" + path + "\" を作成できません。No such device or address"; }},
      // Two links naming each other: an overwrite through them fails, and the
      // save must not replace the link by a file instead.
      {"LinkLoopToSave", Action::SaveParams, [](const ScratchFolder& folder) { return LinkLoop(folder); },
       [](const std::string&) { return std::string("I/O エラー (40)"); }},
      {"LinkLoopAsPicture", Action::SavePicture, [](const ScratchFolder& folder) { return LinkLoop(folder); },
       [](const std::string& path) {
         return "ファイル \"" + path + "\" を作成できません。Too many levels of symbolic links";
       }},
  };
}

void PrintTo(const FileCase& row, std::ostream* out) { *out << row.name; }

class HostileFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(HostileFileTest, EndsWithTheMessageAndChangesNothing) {
  const FileCase& row = GetParam();
  ScratchFolder folder;
  const std::string path = row.prepare(folder);
  const auto namesBefore = folder.Names();
  RecordingSink sink;
  std::optional<std::string> message;
  try {
    switch (row.action) {
      case Action::Load: LoadParamFile(path, sink); break;
      case Action::SaveParams: SaveParamFile(path, 5, {"90", "36", "1.0", "0.0", "f", "", "", "", "", ""}); break;
      case Action::SavePicture: PictureExport(rtl::Bitmap8(400, 400)).SaveAs(path, 4); break;
    }
  } catch (const rtl::Exception& error) {
    message = error.Message();
  }
  const std::string expected = row.message(path);
  ASSERT_TRUE(message.has_value()) << "no message";
  if (message->size() > 200 || expected.size() > 200) {
    EXPECT_TRUE(*message == expected) << "the long message differs; it has " << message->size() << " bytes";
  } else {
    EXPECT_EQ(*message, expected);
  }
  EXPECT_EQ(sink.depth, std::nullopt);
  EXPECT_TRUE(sink.fields.empty());
  EXPECT_EQ(folder.Names(), namesBefore) << "the folder changed";
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFileTest, ::testing::ValuesIn(FileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Binary garbage behind a good depth line loads: ten fields of the bytes of
// their lines, without line ends, that show as valid UTF-8.
TEST(HostileFileLoad, GarbageAfterTheDepthLoadsAsText) {
  ScratchFolder folder;
  ScratchFolder::Write(folder / "garbage.dat", "12\r\n" + Garbage(1 << 20, 5));
  RecordingSink sink;
  LoadParamFile(folder / "garbage.dat", sink);
  EXPECT_EQ(sink.depth, 12);
  ASSERT_EQ(sink.fields.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(sink.fields[i].first, i);
    EXPECT_TRUE(rtl::IsValidUtf8(rtl::DecodeText(sink.fields[i].second, rtl::TextEncoding::Cp932))) << "field " << i;
    EXPECT_EQ(sink.fields[i].second.find_first_of("\r\n\x1a"), std::string::npos) << "field " << i;
  }
}

// Garbage from the first byte: the not-an-integer message quotes line 1,
// decoded to valid UTF-8, and nothing is set.
TEST(HostileFileLoad, BinaryGarbageFailsOnLineOne) {
  ScratchFolder folder;
  std::string bytes = "\x89PNG\x01\xfe\xff\x80" + Garbage(1 << 20, 6);
  ScratchFolder::Write(folder / "garbage.png", bytes);
  RecordingSink sink;
  try {
    LoadParamFile(folder / "garbage.png", sink);
    FAIL() << "binary garbage loaded";
  } catch (const rtl::EConvertError& error) {
    const std::string& message = error.Message();
    const std::string tail = "' は整数ではありません";
    EXPECT_EQ(message.substr(0, 1), "'");
    ASSERT_GE(message.size(), tail.size());
    EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
    EXPECT_TRUE(rtl::IsValidUtf8(message));
  }
  EXPECT_EQ(sink.depth, std::nullopt);
  EXPECT_TRUE(sink.fields.empty());
}

// A device that never ends (the user picks /dev/zero in the dialog) must end
// with a message instead of reading until memory runs out.
TEST(HostileFileLoad, EndlessDeviceEndsWithAMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "needs an address-space limit";
#else
  const ChildEnd end = RunWithLimitedMemory([] {
    RecordingSink sink;
    LoadParamFile("/dev/zero", sink);
  });
  EXPECT_EQ(end, ChildEnd::Message) << (end == ChildEnd::OutOfMemory ? "memory ran out" : "no message");
#endif
}

}  // namespace
