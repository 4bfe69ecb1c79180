// Fuzz target: the canvas and the picture writers. Random canvases, drawn on
// with pixels, rectangles and lines anywhere, must keep the drawing rules and
// encode to a BMP of the exact layout and to a JPEG that libjpeg decodes.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "runtime/Bitmap8.h"
#include "runtime/BmpWriter.h"
#include "runtime/Color.h"
#include "runtime/JpegWriter.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// One canvas lives through the whole input: its size and up to 64 steps come from the bytes, each
// step draws on what earlier ones left, and the final picture goes through both encoders. The
// drawing checks read their arguments, copy the pixels, draw once and compare with the copy, so
// the copy must come before the draw. Colours are compared as palette indices through
// NearestIndex. A broken rule aborts in FUZZ_CHECK.
constexpr int MaxSide = 160;
constexpr int MaxReferenceSide = 256;  // lines up to this extent are also drawn unclipped

// Rows are packed without gaps, so the checks find pixel (x, y) of a copy at y * Width() + x.
std::vector<std::uint8_t> Pixels(const rtl::Bitmap8& canvas) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < canvas.Height(); ++y) {
    pixels.insert(pixels.end(), canvas.Row(y), canvas.Row(y) + canvas.Width());
  }
  return pixels;
}

// Must hold before input coordinates index the canvas or a copy of its pixels.
bool Inside(const rtl::Bitmap8& canvas, std::int64_t x, std::int64_t y) {
  return x >= 0 && y >= 0 && x < canvas.Width() && y < canvas.Height();
}

// Mostly near the canvas, sometimes anywhere in the 32-bit range.
int Coordinate(FuzzInput& input) {
  const auto raw = input.Raw<std::int32_t>();
  if (input.Byte() % 8 == 0) return raw;
  // The remainder keeps its sign, so results run from -499 to 299; raw -1 gives -101.
  return static_cast<int>(raw % 400) - 100;
}

rtl::TColor PlainColor(FuzzInput& input) {
  if (input.Byte() % 2 == 0) {
    static constexpr int cube[] = {0, 51, 102, 153, 204, 255};
    // Separate declarators take the bytes in the order r, g, b; as arguments of one call their
    // order would be unspecified.
    const int r = cube[input.Byte() % 6], g = cube[input.Byte() % 6], b = cube[input.Byte() % 6];
    const rtl::TColor color = rtl::RGBColor(r, g, b);
    FUZZ_CHECK(rtl::Bitmap8::Palette()[rtl::Bitmap8::NearestIndex(color)] == color,
               "a colour of the cube is not exact in the palette");
    return color;
  }
  return static_cast<rtl::TColor>(input.Raw<std::uint32_t>() & 0xFFFFFF);
}

void CheckPixel(rtl::Bitmap8& canvas, FuzzInput& input) {
  const int x = Coordinate(input), y = Coordinate(input);
  const rtl::TColor color = PlainColor(input);
  const auto before = Pixels(canvas);
  canvas.SetPixel(x, y, color);
  for (int row = 0; row < canvas.Height(); ++row) {
    for (int column = 0; column < canvas.Width(); ++column) {
      // An off-canvas (x, y) matches no pixel here, so the whole canvas must then be unchanged.
      if (column == x && row == y) continue;
      FUZZ_CHECK(canvas.IndexAt(column, row) == before[static_cast<std::size_t>(row) * canvas.Width() + column],
                 "SetPixel changed another pixel");
    }
  }
  if (Inside(canvas, x, y)) {
    const std::uint8_t index = rtl::Bitmap8::NearestIndex(color);
    FUZZ_CHECK(canvas.IndexAt(x, y) == index, "SetPixel stored another index");
    FUZZ_CHECK(canvas.ColorAt(x, y) == rtl::Bitmap8::Palette()[index], "ColorAt is not the palette colour");
  }
}

void CheckRectangle(rtl::Bitmap8& canvas, FuzzInput& input) {
  // The program draws rectangles only at canvas coordinates; half the int
  // range leaves room beyond that and keeps x2 - x1 an int.
  auto near = [&input] { return Coordinate(input) / 2; };
  // Halving puts each end in [-2^30, 2^30 - 1], so the widest difference is 2^31 - 1, still an
  // int.
  const int x1 = near(), y1 = near(), x2 = near(), y2 = near();
  canvas.SetPenColor(PlainColor(input));
  canvas.SetBrushColor(PlainColor(input));
  const std::uint8_t pen = rtl::Bitmap8::NearestIndex(canvas.PenColor());
  const std::uint8_t brush = rtl::Bitmap8::NearestIndex(canvas.BrushColor());
  const auto before = Pixels(canvas);
  canvas.Rectangle(x1, y1, x2, y2);
  const std::int64_t left = std::min(x1, x2), right = std::max(x1, x2);
  const std::int64_t top = std::min(y1, y2), bottom = std::max(y1, y2);
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const std::uint8_t now = canvas.IndexAt(x, y);
      const std::uint8_t old = before[static_cast<std::size_t>(y) * canvas.Width() + x];
      // Right and bottom are exclusive: x1 = 2, x2 = 5 covers columns 2 to 4. Equal ends leave
      // nothing inside, so every pixel must keep its old index.
      if (x < left || x >= right || y < top || y >= bottom) {
        FUZZ_CHECK(now == old, "Rectangle painted outside its bounds");
      } else if (x1 < x2 && y1 < y2) {
        // Outline and fill are checked only for corners given in order; swapped corners get the
        // outside check alone. A rectangle one or two pixels wide is all edge.
        const bool edge = x == left || x == right - 1 || y == top || y == bottom - 1;
        FUZZ_CHECK(now == (edge ? pen : brush), "Rectangle outline or fill is wrong");
      }
    }
  }
}

void CheckLine(rtl::Bitmap8& canvas, FuzzInput& input) {
  const int x1 = Coordinate(input), y1 = Coordinate(input), x2 = Coordinate(input), y2 = Coordinate(input);
  canvas.SetPenColor(PlainColor(input));
  const std::uint8_t pen = rtl::Bitmap8::NearestIndex(canvas.PenColor());
  const auto before = Pixels(canvas);
  canvas.Polyline(x1, y1, x2, y2);

  // 64 bits, because the ends may span the full int range and right - left can then exceed an int.
  const std::int64_t left = std::min(x1, x2), right = std::max(x1, x2);
  const std::int64_t top = std::min(y1, y2), bottom = std::max(y1, y2);
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const std::uint8_t now = canvas.IndexAt(x, y);
      // A pixel that already had the pen's index looks unchanged, so this pass cannot tell whether
      // the line covered it.
      if (now == before[static_cast<std::size_t>(y) * canvas.Width() + x]) continue;
      FUZZ_CHECK(now == pen, "a line pixel is not the pen colour");
      FUZZ_CHECK(x >= left && x <= right && y >= top && y <= bottom, "a line pixel lies off the segment's box");
    }
  }
  // The end point is exclusive, so a line of zero length sets nothing; the first-point check below
  // skips that case.
  if (Inside(canvas, x2, y2)) {
    FUZZ_CHECK(canvas.IndexAt(x2, y2) == before[static_cast<std::size_t>(y2) * canvas.Width() + x2],
               "the line set its last point");
  }
  if (Inside(canvas, x1, y1) && (x1 != x2 || y1 != y2)) {
    FUZZ_CHECK(canvas.IndexAt(x1, y1) == pen, "the line left out its first point");
  }

  // Clipping must not move a pixel: the same line drawn whole on a canvas that
  // holds it sets, inside our canvas, exactly the pixels we got.
  if (right - left >= MaxReferenceSide || bottom - top >= MaxReferenceSide) return;
  // Shifts negative ends to zero. A line from x = -30 to 50 on a canvas 100 wide gives originX -30
  // and spanX 131; it is drawn from 0 to 80, and canvas column 0 is column 30 of the whole. The +
  // 1 makes room for the inclusive right end.
  const std::int64_t originX = std::min<std::int64_t>(left, 0), originY = std::min<std::int64_t>(top, 0);
  const std::int64_t spanX = std::max<std::int64_t>(right, canvas.Width()) - originX + 1;
  const std::int64_t spanY = std::max<std::int64_t>(bottom, canvas.Height()) - originY + 1;
  // A short line can still lie far away: x from 1000000 to 1000010 would need 1000011 columns.
  // This limit keeps the reference canvas at 416 pixels a side or less.
  if (spanX > MaxReferenceSide + MaxSide || spanY > MaxReferenceSide + MaxSide) return;
  rtl::Bitmap8 whole(static_cast<int>(spanX), static_cast<int>(spanY));
  whole.SetPenColor(rtl::clBlack);
  whole.Polyline(static_cast<int>(x1 - originX), static_cast<int>(y1 - originY), static_cast<int>(x2 - originX),
                 static_cast<int>(y2 - originY));
  // Every black pixel counts as part of the line, so the new canvas must start without any.
  const std::uint8_t black = rtl::Bitmap8::NearestIndex(rtl::clBlack);
  std::int64_t count = 0;
  for (int y = 0; y < whole.Height(); ++y) {
    count += std::count(whole.Row(y), whole.Row(y) + whole.Width(), black);
  }
  // One pixel per step along the longer axis, without the last point: (0, 0) to (5, 2) sets 5.
  FUZZ_CHECK(count == std::max(right - left, bottom - top), "a whole line sets one pixel per step");
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      // Unlike the first pass, this decides for each canvas pixel whether it must be set,
      // including those that already had the pen's index.
      const bool onLine = whole.IndexAt(static_cast<int>(x - originX), static_cast<int>(y - originY)) == black;
      const std::uint8_t old = before[static_cast<std::size_t>(y) * canvas.Width() + x];
      FUZZ_CHECK(canvas.IndexAt(x, y) == (onLine ? pen : old), "clipping moved the line");
    }
  }
}

std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  // The top byte is made unsigned before the shift, since 0x80 or more shifted by 24 does not fit
  // an int. Bytes 36 04 00 00 (hex) give 1078.
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
std::uint16_t Le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void CheckBmp(const rtl::Bitmap8& canvas) {
  const auto bmp = rtl::EncodeBmp(canvas);
  // Rows are padded to a multiple of four bytes: width 5 takes 8, width 8 stays 8.
  const std::size_t stride = (static_cast<std::size_t>(canvas.Width()) + 3) / 4 * 4;
  const std::size_t imageSize = stride * canvas.Height();
  // Comes first because the later checks index the bytes without a bounds test. The headers and
  // 256 four-byte colours put the pixels at 14 + 40 + 1024 = 1078.
  FUZZ_CHECK(bmp.size() == 14 + 40 + 1024 + imageSize, "BMP size");
  FUZZ_CHECK(bmp[0] == 'B' && bmp[1] == 'M', "BMP signature");
  FUZZ_CHECK(Le32(bmp, 2) == bmp.size() && Le32(bmp, 6) == 0 && Le32(bmp, 10) == 1078, "BMP file header");
  FUZZ_CHECK(Le32(bmp, 14) == 40 && Le32(bmp, 18) == static_cast<std::uint32_t>(canvas.Width()) &&
                 Le32(bmp, 22) == static_cast<std::uint32_t>(canvas.Height()),
             "BMP info header size and dimensions");
  FUZZ_CHECK(Le16(bmp, 26) == 1 && Le16(bmp, 28) == 8 && Le32(bmp, 30) == 0 && Le32(bmp, 34) == imageSize,
             "BMP planes, depth, compression, image size");
  FUZZ_CHECK(Le32(bmp, 38) == 0 && Le32(bmp, 42) == 0 && Le32(bmp, 46) == 256 && Le32(bmp, 50) == 0,
             "BMP resolution and colour counts");
  const auto& palette = rtl::Bitmap8::Palette();
  for (int i = 0; i < 256; ++i) {
    const std::size_t at = 54 + 4 * static_cast<std::size_t>(i);
    FUZZ_CHECK(bmp[at] == rtl::BlueOf(palette[i]) && bmp[at + 1] == rtl::GreenOf(palette[i]) &&
                   bmp[at + 2] == rtl::RedOf(palette[i]) && bmp[at + 3] == 0,
               "BMP colour table");
  }
  for (int y = 0; y < canvas.Height(); ++y) {
    // A positive height means rows are stored bottom up: with height 3, canvas row 0 starts at
    // 1078 + 2 * stride.
    const std::size_t at = 1078 + stride * static_cast<std::size_t>(canvas.Height() - 1 - y);
    FUZZ_CHECK(std::equal(canvas.Row(y), canvas.Row(y) + canvas.Width(), bmp.begin() + at), "BMP row");
    for (std::size_t pad = canvas.Width(); pad < stride; ++pad) FUZZ_CHECK(bmp[at + pad] == 0, "BMP padding");
  }
}

// The manager must stay the first member: libjpeg passes back only a pointer to it, which
// OnDecodeError casts to the whole struct.
struct DecodeError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires error_exit not to return, and its default ends the process; the jump leads back
// to the setjmp in CheckJpeg.
void OnDecodeError(j_common_ptr info) { std::longjmp(reinterpret_cast<DecodeError*>(info->err)->jump, 1); }

void CheckJpeg(const rtl::Bitmap8& canvas) {
  const auto jpeg = rtl::EncodeJpeg(canvas);
  FUZZ_CHECK(jpeg == rtl::EncodeJpeg(canvas), "JPEG differs between two encodings");
  FUZZ_CHECK(jpeg.size() > 4 && jpeg[0] == 0xFF && jpeg[1] == 0xD8, "JPEG signature");

  jpeg_decompress_struct info{};
  DecodeError error{};
  // Built before setjmp, so that a jump back does not skip its destructor.
  std::vector<JSAMPLE> row(static_cast<std::size_t>(canvas.Width()) * 3);
  // jpeg_std_error fills in every handler, so the two replacements must follow it; info.err must
  // be set before jpeg_create_decompress, which can already report errors.
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnDecodeError;
  error.manager.output_message = [](j_common_ptr) {};
  // Zero on the first pass, 1 after a decoding error. It has to run before the first libjpeg call
  // that can fail.
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    FUZZ_CHECK(false, "libjpeg cannot decode the JPEG");
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  // Noted while the header values are at hand, but checked only after the decoder has been
  // released.
  const bool shape = info.image_width == static_cast<JDIMENSION>(canvas.Width()) &&
                     info.image_height == static_cast<JDIMENSION>(canvas.Height()) && info.num_components == 3 &&
                     info.jpeg_color_space == JCS_YCbCr && info.saw_JFIF_marker && !info.progressive_mode;
  jpeg_start_decompress(&info);
  // Must precede the reading loop: row holds exactly Width() * 3 samples, and a wider output would
  // write past it.
  FUZZ_CHECK(info.output_components == 3 && info.output_width == static_cast<JDIMENSION>(canvas.Width()),
             "JPEG output rows");
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
  }
  // libjpeg treats finishing before all scanlines are read as an error, so the loop has to reach
  // output_height.
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  FUZZ_CHECK(shape, "JPEG size, colour space or mode");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  // An empty input gives a 1 by 1 canvas, which skips the steps and goes straight to the encoders.
  rtl::Bitmap8 canvas(static_cast<int>(input.InRange(1, MaxSide)), static_cast<int>(input.InRange(1, MaxSide)));
  for (int step = 0; step < 64 && !input.Empty(); ++step) {
    switch (input.Byte() % 4) {
      case 0: {  // a row of raw palette indices
        const int y = static_cast<int>(input.InRange(0, canvas.Height() - 1));
        // Written past the colour matching, so the encoders can meet any of the 256 indices. If
        // the input ends early, the rest of the row keeps its pixels.
        for (int x = 0; x < canvas.Width() && !input.Empty(); ++x) canvas.Row(y)[x] = input.Byte();
        break;
      }
      case 1: CheckPixel(canvas, input); break;
      case 2: CheckRectangle(canvas, input); break;
      default: CheckLine(canvas, input); break;
    }
  }
  CheckBmp(canvas);
  CheckJpeg(canvas);
  return 0;
}
