// Test helpers: decode PNG bytes with libpng and BMP bytes by hand into palette
// indices and colours, animated WebP with libwebp into RGBA frames, so that
// pictures can be compared pixel by pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Color.h"

namespace render_test {

struct IndexedPicture {
  int Width = 0;
  int Height = 0;
  int ColorType = -1;  // PNG only
  int BitDepth = 0;    // PNG only
  std::vector<rtl::TColor> Palette;
  std::vector<std::uint8_t> Indices;  // rows top-down

  std::uint8_t IndexAt(int x, int y) const { return Indices[static_cast<std::size_t>(y) * Width + x]; }
  rtl::TColor ColorAt(int x, int y) const { return Palette.at(IndexAt(x, y)); }
};

// Throws std::runtime_error when the bytes are not a palette PNG of 8 bits.
IndexedPicture DecodePng(const std::vector<std::uint8_t>& bytes);
// An 8-bit BMP with its colour table, bottom row first.
IndexedPicture DecodeBmp(const std::vector<std::uint8_t>& bytes);

// Any PNG as 8-bit RGBA rows, for screenshots.
struct RgbaPicture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;  // 4 bytes per pixel, rows top-down
};
RgbaPicture DecodePngRgba(const std::vector<std::uint8_t>& bytes);

// Every frame of an animated WebP as the viewer shows it, decoded by libwebp,
// with the time in milliseconds at which each one ends.
struct Animation {
  std::vector<RgbaPicture> Frames;
  std::vector<int> EndTimes;
};
Animation DecodeWebPAnimation(const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> ReadBytes(const std::string& path);

}  // namespace render_test
