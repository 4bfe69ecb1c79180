/*
 * Produces the bytes of an 8-bit BMP in file order, first headers and palette, then the padded
 * rows. BmpPieces refills one buffer at each Next, and EncodeBmp joins those same pieces into one
 * vector. A view returned by Next is therefore good only until the following call and while its
 * BmpPieces lives.
 */
#include "runtime/BmpWriter.h"

namespace rtl {

namespace {

// Low byte first, as BMP stores its numbers; Put32 builds on this with the low half first.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::uint32_t StrideOf(int width) {
  // Rounds up to a multiple of 4: width 5 gives 8, and width 8 stays 8.
  return (std::uint32_t(width) + 3) & ~3u;  // rows padded to 4 bytes
}

void PutHeaders(std::vector<std::uint8_t>& out, int w, int h) {
  const std::uint32_t width = std::uint32_t(w), height = std::uint32_t(h);
  const std::uint32_t pixelBytes = StrideOf(w) * height;
  // File header, info header and 256 palette entries of 4 bytes: the pixels start at byte 1078.
  const std::uint32_t offset = 14 + 40 + 256 * 4;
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
    // Palette entries are stored blue, green, red and a zero byte, not in RGB order.
    out.push_back(std::uint8_t(BlueOf(c)));
    out.push_back(std::uint8_t(GreenOf(c)));
    out.push_back(std::uint8_t(RedOf(c)));
    out.push_back(0);
  }
}

std::string_view View(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

BmpPieces::BmpPieces(const Bitmap8& bitmap)
    : BmpPieces(bitmap.Width(), bitmap.Height(), [&bitmap](int y) { return bitmap.Row(y); }) {}

BmpPieces::BmpPieces(int width, int height, RowFn row)
    : width_(width), height_(height), row_(std::move(row)), rowsLeft_(height) {}

std::string_view BmpPieces::Next() {
  buffer_.clear();
  if (!headersGiven_) {
    headersGiven_ = true;
    PutHeaders(buffer_, width_, height_);
    return View(buffer_);
  }
  if (rowsLeft_ <= 0 || width_ <= 0) return {};
  // Decrementing before the call makes a height of 3 ask for rows 2, 1 and 0.
  const std::uint8_t* row = row_(--rowsLeft_);  // bottom row first
  buffer_.assign(row, row + width_);
  // The stride is never below the width, so this only appends zero bytes.
  buffer_.resize(StrideOf(width_), 0);
  return View(buffer_);
}

std::vector<std::uint8_t> EncodeBmp(const Bitmap8& bitmap) {
  std::vector<std::uint8_t> out;
  out.reserve(14 + 40 + 256 * 4 + std::size_t(StrideOf(bitmap.Width())) * std::size_t(bitmap.Height()));
  BmpPieces pieces(bitmap);
  // Each piece is copied into out before Next overwrites the buffer it points to.
  for (std::string_view piece = pieces.Next(); !piece.empty(); piece = pieces.Next())
    out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

}  // namespace rtl
