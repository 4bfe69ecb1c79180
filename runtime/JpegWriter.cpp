#include "runtime/JpegWriter.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "runtime/Color.h"
#include "runtime/Errors.h"

namespace rtl {
namespace {

constexpr int jpegQuality = 70;

// libjpeg reports errors by calling error_exit, which must not return; it
// jumps back to Compress so that no C++ exception crosses libjpeg's C frames.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void ErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }

void OutputMessage(j_common_ptr) {}  // warnings stay off the console

// A growing malloc buffer that this unit frees itself on every path
// (jpeg_mem_dest leaks its buffer when compression fails half-way).
struct MemoryDestination {
  jpeg_destination_mgr pub;
  unsigned char* data;
  std::size_t capacity;
  std::size_t size;
};

MemoryDestination* DestinationOf(j_compress_ptr cinfo) { return reinterpret_cast<MemoryDestination*>(cinfo->dest); }

void InitDestination(j_compress_ptr cinfo) {
  MemoryDestination* dest = DestinationOf(cinfo);
  dest->capacity = 65536;
  dest->data = static_cast<unsigned char*>(std::malloc(dest->capacity));
  if (dest->data == nullptr) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  dest->pub.next_output_byte = dest->data;
  dest->pub.free_in_buffer = dest->capacity;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  MemoryDestination* dest = DestinationOf(cinfo);
  const std::size_t used = dest->capacity;  // called only when the buffer is full
  void* grown = std::realloc(dest->data, used * 2);
  if (grown == nullptr) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  dest->data = static_cast<unsigned char*>(grown);
  dest->capacity = used * 2;
  dest->pub.next_output_byte = dest->data + used;
  dest->pub.free_in_buffer = dest->capacity - used;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  MemoryDestination* dest = DestinationOf(cinfo);
  dest->size = dest->capacity - dest->pub.free_in_buffer;
}

// Returns 0, or libjpeg's message code on failure. Nothing in this frame has
// a destructor, so the longjmp back to setjmp skips none.
int Compress(jpeg_compress_struct* cinfo, ErrorManager* errors, MemoryDestination* dest, const Bitmap8& bitmap,
             JSAMPLE* rgb, JDIMENSION width, JDIMENSION height) {
  cinfo->err = jpeg_std_error(&errors->pub);
  errors->pub.error_exit = ErrorExit;
  errors->pub.output_message = OutputMessage;
  if (setjmp(errors->jump)) {
    jpeg_destroy_compress(cinfo);
    return errors->pub.msg_code;
  }
  jpeg_create_compress(cinfo);
  dest->pub.init_destination = InitDestination;
  dest->pub.empty_output_buffer = EmptyOutputBuffer;
  dest->pub.term_destination = TermDestination;
  cinfo->dest = &dest->pub;

  cinfo->image_width = width;
  cinfo->image_height = height;
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_RGB;
  jpeg_set_defaults(cinfo);
  cinfo->dct_method = JDCT_FLOAT;
  jpeg_set_quality(cinfo, jpegQuality, FALSE);
  jpeg_start_compress(cinfo, TRUE);
  // One row at a time in 24-bit colour, so that a large canvas is not held
  // twice more as RGB.
  const auto& palette = Bitmap8::Palette();
  while (cinfo->next_scanline < cinfo->image_height) {
    const std::uint8_t* indices = bitmap.Row(static_cast<int>(cinfo->next_scanline));
    for (JDIMENSION x = 0; x < width; ++x) {
      const TColor color = palette[indices[x]];
      rgb[3 * x] = static_cast<JSAMPLE>(RedOf(color));
      rgb[3 * x + 1] = static_cast<JSAMPLE>(GreenOf(color));
      rgb[3 * x + 2] = static_cast<JSAMPLE>(BlueOf(color));
    }
    JSAMPROW row = rgb;
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  jpeg_destroy_compress(cinfo);
  return 0;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const Bitmap8& bitmap) {
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  std::vector<JSAMPLE> rgb(static_cast<std::size_t>(width) * 3);

  jpeg_compress_struct cinfo{};
  ErrorManager errors{};
  MemoryDestination dest{};
  const int code = Compress(&cinfo, &errors, &dest, bitmap, rgb.data(), static_cast<JDIMENSION>(width),
                            static_cast<JDIMENSION>(height));
  const std::unique_ptr<unsigned char, decltype(&std::free)> data(dest.data, &std::free);
  if (code != 0) throw Exception("JPEG エラー #" + std::to_string(code));
  return std::vector<std::uint8_t>(dest.data, dest.data + dest.size);
}

}  // namespace rtl
