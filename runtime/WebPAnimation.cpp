/*
 * Turns RGBA pixels into lossless WebP data held in memory. EncodeWebP does a still picture in one
 * call; WebPAnimation sets up its encoder in the constructor, takes frames in display order
 * through AddFrame, and Finish closes the last frame and assembles the file. Both paths share
 * LosslessConfig and Picture for input and TakeBytes for copying libwebp's buffer into a vector.
 * Failures leave as exceptions.
 */
#include "runtime/WebPAnimation.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <new>
#include <string>

#include "runtime/Errors.h"

namespace rtl {

namespace {

constexpr int FinalHoldMilliseconds = 1000;

[[noreturn]] void Fail(const std::string& reason) { throw Exception("WebP エラー: " + reason); }

// Lossless: the pictures hold few colours and sharp lines, and the last frame
// must equal the still picture exactly. A low method keeps the encoder quick.
WebPConfig LosslessConfig() {
  WebPConfig config;
  if (!WebPConfigInit(&config)) Fail("libwebp のバージョンが合いません");
  config.lossless = 1;
  config.quality = 50;
  config.method = 1;
  config.exact = 1;  // keep the colour of transparent pixels as given
  return config;
}

// A picture that owns its pixels, imported from straight RGBA.
class Picture {
 public:
  Picture(const std::vector<std::uint8_t>& rgba, int width, int height) {
    if (!WebPPictureInit(&picture_)) Fail("libwebp のバージョンが合いません");
    // Set before the import, which then stores ARGB; the YUV form would already lose colour
    // detail.
    picture_.use_argb = 1;
    picture_.width = width;
    picture_.height = height;
    if (!WebPPictureImportRGBA(&picture_, rgba.data(), width * 4)) throw std::bad_alloc();
  }
  ~Picture() { WebPPictureFree(&picture_); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  WebPPicture* Get() { return &picture_; }

 private:
  WebPPicture picture_;
};

// Does not return for any code: memory shortage becomes std::bad_alloc, the rest an Exception
// carrying the number.
void FailFor(WebPEncodingError code) {
  if (code == VP8_ENC_ERROR_OUT_OF_MEMORY || code == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY) throw std::bad_alloc();
  Fail("符号化に失敗しました (" + std::to_string(int(code)) + ")");
}

// Takes over data's buffer: it is released whether or not the copy succeeds.
std::vector<std::uint8_t> TakeBytes(WebPData& data) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes.assign(data.bytes, data.bytes + data.size);
  } catch (...) {
    WebPDataClear(&data);
    throw;
  }
  WebPDataClear(&data);
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> EncodeWebP(const std::vector<std::uint8_t>& rgba, int width, int height) {
  const WebPConfig config = LosslessConfig();
  Picture picture(rgba, width, height);
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.Get()->writer = WebPMemoryWrite;
  picture.Get()->custom_ptr = &writer;
  if (!WebPEncode(&config, picture.Get())) {
    // Released first, since FailFor throws.
    WebPMemoryWriterClear(&writer);
    FailFor(picture.Get()->error_code);
  }
  // The writer's memory passes to TakeBytes, which frees it, so the writer is not cleared here.
  WebPData data{writer.mem, writer.size};
  return TakeBytes(data);
}

void WebPAnimation::Encoder::operator()(WebPAnimEncoder* encoder) const { WebPAnimEncoderDelete(encoder); }

WebPAnimation::WebPAnimation(int width, int height, int fps) : width_(width), height_(height), fps_(fps) {
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options)) Fail("libwebp のバージョンが合いません");
  options.anim_params.bgcolor = 0;     // transparent
  options.anim_params.loop_count = 0;  // forever
  encoder_.reset(WebPAnimEncoderNew(width, height, &options));
  if (!encoder_) throw std::bad_alloc();
}

WebPAnimation::~WebPAnimation() = default;

void WebPAnimation::AddFrame(const std::vector<std::uint8_t>& rgba) {
  const WebPConfig config = LosslessConfig();
  Picture picture(rgba, width_, height_);
  // Timestamps from whole frame numbers, so that many frames do not drift.
  const int start = int(std::int64_t(frames_) * 1000 / fps_);
  if (!WebPAnimEncoderAdd(encoder_.get(), picture.Get(), start, &config)) {
    // The failure may lie in the encoder rather than the picture; then the picture has no error
    // code and the encoder's own text is used.
    if (picture.Get()->error_code != VP8_ENC_OK) FailFor(picture.Get()->error_code);
    Fail(WebPAnimEncoderGetError(encoder_.get()));
  }
  ++frames_;
}

std::vector<std::uint8_t> WebPAnimation::Finish() {
  // With 3 frames at 30 fps the starts are 0, 33 and 66 and the end is 100 + 1000, so the last
  // frame lasts 1034 ms.
  const int end = int(std::int64_t(frames_) * 1000 / fps_) + FinalHoldMilliseconds;
  // A null picture adds no frame; its timestamp ends the last one.
  if (!WebPAnimEncoderAdd(encoder_.get(), nullptr, end, nullptr)) Fail(WebPAnimEncoderGetError(encoder_.get()));
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(encoder_.get(), &data)) Fail(WebPAnimEncoderGetError(encoder_.get()));
  return TakeBytes(data);
}

}  // namespace rtl
