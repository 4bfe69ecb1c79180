#include "runtime/BmpWriter.h"

namespace rtl {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const Bitmap8& bitmap) {
  const std::uint32_t width = std::uint32_t(bitmap.Width()), height = std::uint32_t(bitmap.Height());
  const std::uint32_t stride = (width + 3) & ~3u;  // rows padded to 4 bytes
  const std::uint32_t pixelBytes = stride * height;
  const std::uint32_t offset = 14 + 40 + 256 * 4;
  std::vector<std::uint8_t> out;
  out.reserve(offset + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + pixelBytes);
  Put32(out, 0);  // two reserved words
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, width);
  Put32(out, height);  // positive: bottom row first
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);  // no compression
  Put32(out, pixelBytes);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 256);
  Put32(out, 0);
  for (const TColor c : Bitmap8::Palette()) {
    out.push_back(std::uint8_t(BlueOf(c)));
    out.push_back(std::uint8_t(GreenOf(c)));
    out.push_back(std::uint8_t(RedOf(c)));
    out.push_back(0);
  }
  for (std::uint32_t y = height; y-- > 0;) {
    const std::uint8_t* row = bitmap.Row(int(y));
    out.insert(out.end(), row, row + width);
    out.insert(out.end(), stride - width, 0);
  }
  return out;
}

}  // namespace rtl
