// Encodes frames of straight RGBA as a looping animated WebP in memory with
// libwebpmux's animation encoder, losslessly, and a single picture as a still
// WebP. Drawing the frames and writing files are done elsewhere.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct WebPAnimEncoder;

namespace rtl {

// A still lossless WebP of width × height straight RGBA pixels, rows top-down.
// Throws std::bad_alloc when memory runs out, otherwise Exception "WebP エラー:
// <reason>".
std::vector<std::uint8_t> EncodeWebP(const std::vector<std::uint8_t>& rgba, int width, int height);

class WebPAnimation {
 public:
  // Frames of width × height shown fps times a second; the last one stays a
  // second longer, so that the finished figure is seen before the loop starts
  // again. Throws as EncodeWebP does.
  WebPAnimation(int width, int height, int fps);
  ~WebPAnimation();
  WebPAnimation(const WebPAnimation&) = delete;
  WebPAnimation& operator=(const WebPAnimation&) = delete;

  // rgba: width × height × 4 bytes, rows top-down. The encoder stores only
  // what differs from the frame before; a frame equal to it lengthens it.
  void AddFrame(const std::vector<std::uint8_t>& rgba);

  // The finished file's bytes; the animation takes no frames afterwards.
  std::vector<std::uint8_t> Finish();

 private:
  struct Encoder {
    void operator()(WebPAnimEncoder* encoder) const;
  };
  std::unique_ptr<WebPAnimEncoder, Encoder> encoder_;
  int width_, height_, fps_;
  int frames_ = 0;
};

}  // namespace rtl
