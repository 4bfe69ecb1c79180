#include "runtime/PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <string>

#include "runtime/Errors.h"

namespace rtl {

namespace {

// libpng reports errors by longjmp, so nothing that owns resources may live
// between a setjmp and the libpng calls after it. The message goes into a
// fixed buffer for the same reason.
struct PngOutput {
  std::string Bytes;  // made since the last piece was handed out
  std::array<char, 200> Error{};
};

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
    out->Bytes.append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    failed = true;
  }
  if (failed) png_error(png, "out of memory");
}

void OnPngFlush(png_structp) {}

const png_color* PaletteColors() {
  static const std::array<png_color, 256> palette = [] {
    std::array<png_color, 256> colors{};
    for (std::size_t i = 0; i < colors.size(); ++i) {
      const TColor color = Bitmap8::Palette()[i];
      colors[i] = png_color{static_cast<png_byte>(RedOf(color)), static_cast<png_byte>(GreenOf(color)),
                            static_cast<png_byte>(BlueOf(color))};
    }
    return colors;
  }();
  return palette.data();
}

constexpr std::uint64_t RunLengthPixels = std::uint64_t(4096) * 4096;

// Each returns false when libpng reported an error (its text is in the output).
bool WriteHeader(png_structp png, png_infop info, int width, int height, PngColors colors) {
  if (setjmp(png_jmpbuf(png))) return false;
  const int type = colors == PngColors::Palette ? PNG_COLOR_TYPE_PALETTE
                   : colors == PngColors::Rgb   ? PNG_COLOR_TYPE_RGB
                                                : PNG_COLOR_TYPE_RGB_ALPHA;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (colors == PngColors::Palette) {
    png_set_PLTE(png, info, PaletteColors(), 256);
    // Filters do not help palette pictures; leaving them out also saves time
    // on very large canvases.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  if (colors != PngColors::Palette && std::uint64_t(width) * std::uint64_t(height) > RunLengthPixels) {
    // Lines on a plain ground: the left neighbour predicts a pixel well and
    // runs of zeros remain. Deflate takes seconds on pictures this large, and
    // so it is a third of libpng's default time (8192² antialiased: 0.7 s
    // against 3.3 s, 9.1 MB against 9.4 MB). Smaller pictures, where colours
    // and crossing lines make it up to 2.6 times larger, keep the defaults.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_strategy(png, Z_RLE);
  }
  png_write_info(png, info);
  return true;
}

bool WriteRow(png_structp png, const std::uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_row(png, const_cast<png_bytep>(row));
  return true;
}

bool WriteEnd(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, info);
  return true;
}

}  // namespace

struct PngRows::State {
  PngOutput Out;
  png_structp Png = nullptr;
  png_infop Info = nullptr;

  [[noreturn]] void Fail() const { throw Exception(std::string("PNG エラー: ") + Out.Error.data()); }
  // Hands out what was made and starts the next piece.
  std::string_view Take(std::string& piece) {
    piece.swap(Out.Bytes);
    Out.Bytes.clear();
    return piece;
  }
  std::string Piece;
};

PngRows::PngRows(int width, int height, PngColors colors) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s.Out, OnPngError, OnPngWarning);
  if (s.Png) s.Info = png_create_info_struct(s.Png);
  if (!s.Png || !s.Info) {
    png_destroy_write_struct(&s.Png, s.Info ? &s.Info : nullptr);
    throw Exception("PNG エラー: out of memory");
  }
  png_set_write_fn(s.Png, &s.Out, OnPngWrite, OnPngFlush);
  if (!WriteHeader(s.Png, s.Info, width, height, colors)) {
    png_destroy_write_struct(&s.Png, &s.Info);
    s.Fail();
  }
}

PngRows::~PngRows() { png_destroy_write_struct(&state_->Png, &state_->Info); }

std::string_view PngRows::Add(const std::uint8_t* row) {
  if (!WriteRow(state_->Png, row)) state_->Fail();
  return state_->Take(state_->Piece);
}

std::string_view PngRows::Finish() {
  if (!WriteEnd(state_->Png, state_->Info)) state_->Fail();
  return state_->Take(state_->Piece);
}

std::vector<std::uint8_t> EncodePng(const Bitmap8& bitmap) {
  PngRows png(bitmap.Width(), bitmap.Height(), PngColors::Palette);
  std::vector<std::uint8_t> bytes;
  auto append = [&bytes](std::string_view piece) { bytes.insert(bytes.end(), piece.begin(), piece.end()); };
  for (int y = 0; y < bitmap.Height(); ++y) append(png.Add(bitmap.Row(y)));
  append(png.Finish());
  return bytes;
}

}  // namespace rtl
