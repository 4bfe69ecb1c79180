#include "runtime/WebPAnimation.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "runtime/Errors.h"

namespace rtl {

namespace {

constexpr int FinalHoldMilliseconds = 1000;

[[noreturn]] void Fail(const std::string& reason) { throw Exception("WebP エラー: " + reason); }

// Encodes rect of the RGBA frame as a lossless still picture.
std::vector<std::uint8_t> EncodeRect(const std::uint8_t* rgba, int stride, int width, int height) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) Fail("libwebp のバージョンが合いません");
  // Lossless: the frames hold few colours and sharp lines, and the last one
  // must equal the still picture exactly. A low method keeps the encoder quick.
  config.lossless = 1;
  config.quality = 50;
  config.method = 1;
  config.exact = 1;  // keep the colour of transparent pixels as given
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) Fail("libwebp のバージョンが合いません");
  picture.use_argb = 1;
  picture.width = width;
  picture.height = height;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const bool done = WebPPictureImportRGBA(&picture, rgba, stride) && WebPEncode(&config, &picture);
  const WebPEncodingError code = picture.error_code;
  WebPPictureFree(&picture);
  std::vector<std::uint8_t> bytes;
  if (done) {
    try {
      bytes.assign(writer.mem, writer.mem + writer.size);
    } catch (...) {
      WebPMemoryWriterClear(&writer);
      throw;
    }
  }
  WebPMemoryWriterClear(&writer);
  if (!done && (code == VP8_ENC_ERROR_OUT_OF_MEMORY || code == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY))
    throw std::bad_alloc();
  if (!done) Fail("符号化に失敗しました (" + std::to_string(int(code)) + ")");
  return bytes;
}

bool Opaque(const std::vector<std::uint8_t>& rgba) {
  for (std::size_t i = 3; i < rgba.size(); i += 4)
    if (rgba[i] != 255) return false;
  return true;
}

}  // namespace

void WebPAnimation::Mux::operator()(WebPMux* mux) const { WebPMuxDelete(mux); }

WebPAnimation::WebPAnimation(int width, int height, int fps)
    : mux_(WebPMuxNew()), width_(width), height_(height), fps_(fps) {
  if (!mux_) throw std::bad_alloc();
}

WebPAnimation::~WebPAnimation() = default;

WebPAnimation::Rect WebPAnimation::ChangedRect(const std::vector<std::uint8_t>& rgba) const {
  if (previous_.empty()) return {0, 0, width_, height_};
  const std::size_t rowBytes = std::size_t(width_) * 4;
  int top = height_, bottom = -1, left = width_, right = -1;
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* now = rgba.data() + std::size_t(y) * rowBytes;
    const std::uint8_t* before = previous_.data() + std::size_t(y) * rowBytes;
    if (std::memcmp(now, before, rowBytes) == 0) continue;
    top = std::min(top, y);
    bottom = y;
    for (int x = 0; x < width_; ++x) {
      if (std::memcmp(now + 4 * x, before + 4 * x, 4) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  // An unchanged frame still is a frame: one pixel of it, as it stands.
  if (bottom < 0) return {0, 0, 1, 1};
  // Frame offsets are stored halved, so they are even.
  left &= ~1;
  top &= ~1;
  return {left, top, right - left + 1, bottom - top + 1};
}

void WebPAnimation::AddFrame(const std::vector<std::uint8_t>& rgba) {
  if (frames_ > 0) PushPending(0);
  pendingRect_ = ChangedRect(rgba);
  const Rect& r = pendingRect_;
  // Opaque frames blend over the last one, so unchanged pixels may go clear,
  // which compresses far better; frames with see-through pixels replace it.
  blend_ = !previous_.empty() && Opaque(rgba);
  std::vector<std::uint8_t> part(std::size_t(r.Width) * std::size_t(r.Height) * 4);
  for (int y = 0; y < r.Height; ++y) {
    const std::size_t from = (std::size_t(r.Y + y) * std::size_t(width_) + std::size_t(r.X)) * 4;
    std::uint8_t* out = part.data() + std::size_t(y) * std::size_t(r.Width) * 4;
    for (int x = 0; x < r.Width; ++x, out += 4) {
      const std::uint8_t* now = rgba.data() + from + std::size_t(x) * 4;
      if (blend_ && std::memcmp(now, previous_.data() + from + std::size_t(x) * 4, 4) == 0)
        std::memset(out, 0, 4);
      else
        std::memcpy(out, now, 4);
    }
  }
  pending_ = EncodeRect(part.data(), r.Width * 4, r.Width, r.Height);
  previous_ = rgba;
  ++frames_;
}

void WebPAnimation::PushPending(int extraMilliseconds) {
  // Durations from whole timestamps, so that many frames do not drift.
  const int k = frames_ - 1;
  const int duration = int(std::int64_t(k + 1) * 1000 / fps_ - std::int64_t(k) * 1000 / fps_);
  WebPMuxFrameInfo frame;
  std::memset(&frame, 0, sizeof frame);
  frame.bitstream.bytes = pending_.data();
  frame.bitstream.size = pending_.size();
  frame.x_offset = pendingRect_.X;
  frame.y_offset = pendingRect_.Y;
  frame.duration = duration + extraMilliseconds;
  frame.id = WEBP_CHUNK_ANMF;
  frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
  frame.blend_method = blend_ ? WEBP_MUX_BLEND : WEBP_MUX_NO_BLEND;
  const WebPMuxError error = WebPMuxPushFrame(mux_.get(), &frame, 1);
  if (error == WEBP_MUX_MEMORY_ERROR) throw std::bad_alloc();
  if (error != WEBP_MUX_OK) Fail("フレームを追加できません (" + std::to_string(int(error)) + ")");
}

std::vector<std::uint8_t> WebPAnimation::Finish() {
  if (frames_ > 0) PushPending(FinalHoldMilliseconds);
  WebPMuxAnimParams params;
  params.bgcolor = 0;  // transparent
  params.loop_count = 0;  // forever
  if (WebPMuxSetAnimationParams(mux_.get(), &params) != WEBP_MUX_OK ||
      WebPMuxSetCanvasSize(mux_.get(), width_, height_) != WEBP_MUX_OK)
    Fail("アニメーションを設定できません");
  WebPData data;
  WebPDataInit(&data);
  const WebPMuxError error = WebPMuxAssemble(mux_.get(), &data);
  if (error == WEBP_MUX_MEMORY_ERROR) throw std::bad_alloc();
  if (error != WEBP_MUX_OK) Fail("ファイルを組み立てられません");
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

}  // namespace rtl
