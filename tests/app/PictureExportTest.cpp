/*
 * Tests that a canvas saved through PictureExport gets the right format, bytes and error messages.
 * The fixture gives each of its tests a freshly drawn canvas and a ScratchFolder. Files are read
 * back as strings and compared with the exporter's own data, with the BMP layout field by field,
 * or with the canvas. PatternOfEntry takes the filter string apart, so that a file type entry is
 * checked together with the format it selects.
 */
#include "app/PictureExport.h"

#include <cstdio>
#include <gtest/gtest.h>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "runtime/Errors.h"
#include "tests/runtime/ScratchFolder.h"

namespace {

// A 400 x 400 canvas with a black frame and some colour, as after a Draw.
rtl::Bitmap8 DrawnCanvas() {
  rtl::Bitmap8 canvas(400, 400);
  const std::uint8_t black = rtl::Bitmap8::NearestIndex(rtl::clBlack);
  for (int y = 0; y < 400; ++y) {
    std::uint8_t* row = canvas.Row(y);
    for (int x = 0; x < 400; ++x) {
      if (x == 0 || y == 0 || x == 399 || y == 399) {
        row[x] = black;
      } else if (x > y && x < 2 * y) {
        // The wedge between y and 2y holds indices that vary with both x and y, so misplaced rows
        // would not match: x 15, y 10 gives 45.
        row[x] = static_cast<std::uint8_t>((x + 3 * y) % 256);
      }
    }
  }
  return canvas;
}

std::string AsString(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::string Message(const std::exception& error) {
  const auto* own = dynamic_cast<const rtl::Exception*>(&error);
  return own != nullptr ? own->Message() : std::string("foreign exception: ") + error.what();
}

std::uint32_t Le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  // Goes from the highest byte down: 36 04 00 00 gives 0x0436, which is 1078.
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// The pattern of each file type entry, counted from 1 as FilterIndex is.
std::string PatternOfEntry(int filterIndex) {
  std::vector<std::string> parts;
  std::string_view rest = PictureFilter;
  for (;;) {
    // Labels and patterns alternate, separated by bars; the last part has no bar after it.
    const auto bar = rest.find('|');
    parts.emplace_back(rest.substr(0, bar));
    if (bar == std::string_view::npos) break;
    rest.remove_prefix(bar + 1);
  }
  // Entry n has its label at 2n - 2 and its pattern at 2n - 1, so entry 2 reads parts[3]. at()
  // throws when the filter has too few parts.
  return parts.at(2 * static_cast<std::size_t>(filterIndex) - 1);
}

class PictureExportTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
  rtl::Bitmap8 canvas_ = DrawnCanvas();
};

struct EntryCase {
  int filterIndex;
  const char* pattern;
  const char* name;
  bool jpeg;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << "FilterIndex " << c.filterIndex; }

// The fixture already derives from Test, so the parameter comes in through WithParamInterface.
class PictureEntries : public PictureExportTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(PictureEntries, TheEntryDecidesTheFormatNotTheName) {
  const EntryCase& c = GetParam();
  EXPECT_EQ(PatternOfEntry(c.filterIndex), c.pattern);
  const PictureExport picture(canvas_);
  const std::string path = folder_ / c.name;
  picture.SaveAs(path, c.filterIndex);
  const std::string bytes = ScratchFolder::Read(path);
  if (c.jpeg) {
    EXPECT_TRUE(bytes.starts_with("\xFF\xD8"));
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two whole pictures.
    EXPECT_TRUE(bytes == AsString(picture.JpegData()));
  } else {
    EXPECT_TRUE(bytes.starts_with("BM"));
    EXPECT_TRUE(bytes == AsString(picture.BmpData()));
  }
}

// Names that contradict their entry show that the entry counts: entry 2 writes JPEG into jpg.bmp,
// entry 4 writes BMP into bitmap.jpg. Entries 5 to 7 are expected to hold BMP data too, whatever
// their pattern says.
INSTANTIATE_TEST_SUITE_P(
    Entries, PictureEntries,
    ::testing::Values(EntryCase{1, "*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf", "all.jpg", false},
                      EntryCase{2, "*.jpg", "jpg.bmp", true}, EntryCase{3, "*.jpeg", "jpeg.ico", true},
                      EntryCase{4, "*.bmp", "bitmap.jpg", false}, EntryCase{5, "*.ico", "icon.ico", false},
                      EntryCase{6, "*.emf", "enhanced.emf", false}, EntryCase{7, "*.wmf", "meta", false}));

TEST_F(PictureExportTest, BmpHasTheWindowsLayoutAndDecodesToTheCanvas) {
  const std::string path = folder_ / "canvas.bmp";
  PictureExport(canvas_).SaveAs(path, 4);
  const std::string bmp = ScratchFolder::Read(path);
  // 14 + 40 bytes of headers, 256 * 4 of palette and 400 * 400 of pixels. It is an assertion
  // because the checks below read at fixed offsets.
  ASSERT_EQ(bmp.size(), 161078u);

  const struct {
    const char* field;
    std::size_t offset;
    int size;
    std::uint32_t value;
  } header[] = {
      {"type", 0, 2, 'B' | 'M' << 8}, {"file size", 2, 4, 161078},   {"reserved", 6, 4, 0},
      {"pixel offset", 10, 4, 1078},  {"info size", 14, 4, 40},      {"width", 18, 4, 400},
      {"height", 22, 4, 400},         {"planes", 26, 2, 1},          {"bits", 28, 2, 8},
      {"compression", 30, 4, 0},      {"image size", 34, 4, 160000}, {"x resolution", 38, 4, 0},
      {"y resolution", 42, 4, 0},     {"colours used", 46, 4, 256},  {"important", 50, 4, 0},
  };
  for (const auto& h : header) EXPECT_EQ(Le(bmp, h.offset, h.size), h.value) << h.field;

  for (int i = 0; i < 256; ++i) {
    const rtl::TColor color = rtl::Bitmap8::Palette()[i];
    const std::size_t at = 54 + 4 * static_cast<std::size_t>(i);
    // A palette entry lies as blue, green, red, 0, so blue is the low byte of the little-endian
    // value.
    EXPECT_EQ(Le(bmp, at, 4),
              static_cast<std::uint32_t>(rtl::BlueOf(color) | rtl::GreenOf(color) << 8 | rtl::RedOf(color) << 16))
        << "palette entry " << i;
  }
  for (int y = 0; y < 400; ++y) {
    // Rows need no padding, 400 being a multiple of 4. Row 399 is at 1078 and row 0 at 160678, the
    // last 400 bytes.
    const std::size_t at = 1078 + static_cast<std::size_t>(399 - y) * 400;  // bottom row first
    ASSERT_EQ(bmp.compare(at, 400, reinterpret_cast<const char*>(canvas_.Row(y)), 400), 0) << "row " << y;
  }
}

TEST_F(PictureExportTest, SavingTheSameCanvasTwiceGivesTheSameFiles) {
  // One entry that writes BMP and one that writes JPEG.
  for (const int entry : {1, 2}) {
    PictureExport(canvas_).SaveAs(folder_ / "first", entry);
    PictureExport(canvas_).SaveAs(folder_ / "second", entry);
    EXPECT_TRUE(ScratchFolder::Read(folder_ / "first") == ScratchFolder::Read(folder_ / "second")) << entry;
  }
}

TEST_F(PictureExportTest, FailuresGiveTheStreamMessages) {
  const PictureExport picture(canvas_);
  const std::string missing = folder_ / "no-folder/a.bmp";
  const std::string directory = folder_.Path().string();
  // /dev/full opens and then refuses the data, so it gives the write error, for BMP and JPEG
  // alike; the other paths fail on creation.
  const struct {
    std::string path;
    int entry;
    std::string message;
  } cases[] = {
      {missing, 1, "ファイル \"" + missing + "\" を作成できません。No such file or directory"},
      {missing, 2, "ファイル \"" + missing + "\" を作成できません。No such file or directory"},
      {directory, 4, "ファイル \"" + directory + "\" を作成できません。Is a directory"},
      {"/dev/full", 4, "ストリームへの書き込みエラー"},
      {"/dev/full", 3, "ストリームへの書き込みエラー"},
  };
  for (const auto& c : cases) {
    try {
      picture.SaveAs(c.path, c.entry);
      ADD_FAILURE() << c.path << " was written";
    } catch (const std::exception& error) {
      EXPECT_EQ(Message(error), c.message) << c.path << " entry " << c.entry;
    }
  }
  EXPECT_TRUE(folder_.Names().empty());
}

TEST(PictureExport, JpegErrorsShowBeforeAnyDialog) {
  // One pixel beyond libjpeg's limit, and a single row to keep the canvas small.
  const rtl::Bitmap8 tooWide(JPEG_MAX_DIMENSION + 1, 1);
  try {
    // The constructor itself must throw, so the failure shows before any path or entry has been
    // chosen.
    PictureExport picture(tooWide);
    ADD_FAILURE() << "the canvas was encoded";
  } catch (const std::exception& error) {
    EXPECT_EQ(Message(error), "JPEG エラー #" + std::to_string(JERR_IMAGE_TOO_BIG));
  }
}

}  // namespace
