#include "runtime/PngWriter.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <string>

#include "runtime/Errors.h"

namespace rtl {

namespace {

// libpng reports errors by longjmp, so nothing that owns resources may live
// between the setjmp and the libpng calls. The message goes into a fixed buffer
// for the same reason.
struct PngOutput {
  // The bytes in blocks: growing one vector would copy it and, for a moment,
  // hold it twice, which counts next to a very large canvas.
  std::vector<std::vector<std::uint8_t>> Blocks;
  std::array<char, 200> Error{};
};

constexpr std::size_t BlockSize = std::size_t(1) << 20;

void OnPngError(png_structp png, png_const_charp message) {
  auto* out = static_cast<PngOutput*>(png_get_error_ptr(png));
  std::strncpy(out->Error.data(), message ? message : "", out->Error.size() - 1);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    while (length > 0) {
      if (out->Blocks.empty() || out->Blocks.back().size() == BlockSize) {
        out->Blocks.emplace_back().reserve(BlockSize);
      }
      std::vector<std::uint8_t>& block = out->Blocks.back();
      const std::size_t take = std::min(length, BlockSize - block.size());
      block.insert(block.end(), data, data + take);
      data += take;
      length -= take;
    }
  } catch (...) {
    failed = true;
  }
  if (failed) png_error(png, "out of memory");
}

void OnPngFlush(png_structp) {}

class PngWriteStruct {
 public:
  explicit PngWriteStruct(PngOutput& out)
      : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, OnPngError, OnPngWarning)) {
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngWriteStruct() { png_destroy_write_struct(&png_, info_ ? &info_ : nullptr); }
  PngWriteStruct(const PngWriteStruct&) = delete;
  PngWriteStruct& operator=(const PngWriteStruct&) = delete;

  png_structp Png() const { return png_; }
  png_infop Info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// Returns false when libpng reported an error (its text is in the output).
bool WritePicture(png_structp png, png_infop info, const Bitmap8& bitmap, const png_color* palette) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.Width()), static_cast<png_uint_32>(bitmap.Height()), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  // Filters do not help palette pictures; leaving them out also saves time on
  // very large canvases.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < bitmap.Height(); ++y) {
    png_write_row(png, const_cast<png_bytep>(bitmap.Row(y)));
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Bitmap8& bitmap) {
  PngOutput out;
  PngWriteStruct writer(out);
  if (!writer.Png() || !writer.Info()) throw Exception("PNG エラー: out of memory");

  std::array<png_color, 256> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const TColor color = Bitmap8::Palette()[i];
    palette[i] = png_color{static_cast<png_byte>(RedOf(color)), static_cast<png_byte>(GreenOf(color)),
                           static_cast<png_byte>(BlueOf(color))};
  }
  png_set_write_fn(writer.Png(), &out, OnPngWrite, OnPngFlush);
  if (!WritePicture(writer.Png(), writer.Info(), bitmap, palette.data())) {
    throw Exception(std::string("PNG エラー: ") + out.Error.data());
  }
  std::size_t total = 0;
  for (const auto& block : out.Blocks) total += block.size();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(total);
  for (auto& block : out.Blocks) {
    bytes.insert(bytes.end(), block.begin(), block.end());
    std::vector<std::uint8_t>().swap(block);
  }
  return bytes;
}

}  // namespace rtl
