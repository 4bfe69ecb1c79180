#include "runtime/PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <new>
#include <string>

#include "runtime/Errors.h"
#include "runtime/StripDeflate.h"

namespace rtl {

namespace {

// libpng reports errors by longjmp, so nothing that owns resources may live
// between a setjmp and the libpng calls after it. The message goes into a
// fixed buffer for the same reason.
struct PngOutput {
  std::string Bytes;  // made since the last piece was handed out
  std::array<char, 200> Error{};
  bool OutOfMemory = false;  // the bytes found no room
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
  if (failed) {
    out->OutOfMemory = true;
    png_error(png, "out of memory");
  }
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

// Above RunLengthPixels a picture in colour is deflated in strips on threads:
// deflate was most of the writing, and the writing a third of a 16384²
// antialiased picture on one thread.
bool InStrips(int width, int height, PngColors colors) {
  return colors != PngColors::Palette && std::uint64_t(width) * std::uint64_t(height) > RunLengthPixels;
}
// Rows of a strip: 400 KB at 16384 pixels of RGB, as a thread holds it and
// its deflated bytes. Run-length matches reach back one pixel only, so a
// strip costs the file no more than its own block headers.
constexpr int StripRows = 8;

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
  if (InStrips(width, height, colors)) {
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

bool WriteChunk(png_structp png, const char* name, std::string_view data) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_chunk(png, reinterpret_cast<png_const_bytep>(name), reinterpret_cast<png_const_bytep>(data.data()),
                  data.size());
  return true;
}

// A row filtered with SUB, the filter libpng is told to take for these
// pictures: each byte less the byte of the pixel before.
void AppendSubFiltered(const std::uint8_t* row, std::size_t length, std::size_t channels,
                       std::vector<std::uint8_t>& out) {
  const std::size_t at = out.size();
  out.resize(at + 1 + length);
  std::uint8_t* filtered = out.data() + at;
  *filtered++ = PNG_FILTER_VALUE_SUB;
  std::memcpy(filtered, row, std::min(channels, length));
  for (std::size_t i = channels; i < length; ++i) filtered[i] = std::uint8_t(row[i] - row[i - channels]);
}

}  // namespace

struct PngRows::State {
  PngOutput Out;
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::size_t RowBytes = 0;
  std::size_t Channels = 0;
  std::size_t Threads = 1;
  std::unique_ptr<StripDeflate> Strips;  // where the rows are deflated in strips
  int NextRow = 0;

  // The image data of rows NextRow .. NextRow + count, as one chunk.
  void DeflateRows(int count, const RowSource& row) {
    const int first = NextRow;
    const std::size_t strips = std::size_t((count + StripRows - 1) / StripRows);
    const std::string data = Strips->Add(
        strips,
        [&](std::size_t strip, std::vector<std::uint8_t>& bytes) {
          std::vector<std::uint8_t> raw(RowBytes);
          const int begin = first + int(strip) * StripRows, end = std::min(begin + StripRows, first + count);
          for (int y = begin; y < end; ++y) {
            row(y, raw.data());
            AppendSubFiltered(raw.data(), RowBytes, Channels, bytes);
          }
        },
        Threads);
    NextRow += count;
    if (!data.empty() && !WriteChunk(Png, "IDAT", data)) Fail();
  }

  // Out of memory reads as it does everywhere else.
  [[noreturn]] void Fail() const {
    if (Out.OutOfMemory) throw std::bad_alloc();
    throw Exception(std::string("PNG エラー: ") + Out.Error.data());
  }
  // Hands out what was made and starts the next piece.
  std::string_view Take(std::string& piece) {
    piece.swap(Out.Bytes);
    Out.Bytes.clear();
    return piece;
  }
  std::string Piece;
};

PngRows::PngRows(int width, int height, PngColors colors, std::size_t threads) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.Channels = colors == PngColors::Palette ? 1 : colors == PngColors::Rgb ? 3 : 4;
  s.RowBytes = std::size_t(std::max(width, 0)) * s.Channels;
  s.Threads = std::max<std::size_t>(threads, 1);
  // The level and strategy libpng is given for these pictures.
  if (InStrips(width, height, colors)) s.Strips = std::make_unique<StripDeflate>(Z_DEFAULT_COMPRESSION, Z_RLE);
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
  State& s = *state_;
  if (s.Strips) return AddRows(1, [&s, row](int, std::uint8_t* out) { std::memcpy(out, row, s.RowBytes); });
  if (!WriteRow(s.Png, row)) s.Fail();
  ++s.NextRow;
  return s.Take(s.Piece);
}

std::string_view PngRows::AddRows(int count, const RowSource& row) {
  State& s = *state_;
  if (s.Strips) {
    s.DeflateRows(count, row);
  } else {
    std::vector<std::uint8_t> out(s.RowBytes);
    for (int i = 0; i < count; ++i) {
      row(s.NextRow, out.data());
      if (!WriteRow(s.Png, out.data())) s.Fail();
      ++s.NextRow;
    }
  }
  return s.Take(s.Piece);
}

std::string_view PngRows::Finish() {
  State& s = *state_;
  if (s.Strips) {
    if (!WriteChunk(s.Png, "IDAT", s.Strips->Finish()) || !WriteChunk(s.Png, "IEND", {})) s.Fail();
  } else if (!WriteEnd(s.Png, s.Info)) {
    s.Fail();
  }
  return s.Take(s.Piece);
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
