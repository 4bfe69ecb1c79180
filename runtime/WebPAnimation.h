// Encodes frames of straight RGBA as a looping animated WebP in memory with
// libwebp, losslessly, one frame for every frame given (repeated frames too).
// Drawing the frames and writing files are done elsewhere.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct WebPMux;

namespace rtl {

class WebPAnimation {
 public:
  // Frames of width × height shown fps times a second; the last one stays a
  // second longer, so that the finished figure is seen before the loop starts
  // again. Throws std::bad_alloc when memory runs out, otherwise Exception
  // "WebP エラー: <reason>".
  WebPAnimation(int width, int height, int fps);
  ~WebPAnimation();
  WebPAnimation(const WebPAnimation&) = delete;
  WebPAnimation& operator=(const WebPAnimation&) = delete;

  // rgba: width × height × 4 bytes, rows top-down. Only the rectangle that
  // differs from the previous frame is stored. Throws as above.
  void AddFrame(const std::vector<std::uint8_t>& rgba);

  // The finished file's bytes; the animation takes no frames afterwards.
  std::vector<std::uint8_t> Finish();

 private:
  struct Rect {
    int X = 0, Y = 0, Width = 0, Height = 0;
  };
  Rect ChangedRect(const std::vector<std::uint8_t>& rgba) const;
  void PushPending(int extraMilliseconds);

  struct Mux {
    void operator()(WebPMux* mux) const;
  };
  std::unique_ptr<WebPMux, Mux> mux_;
  int width_, height_, fps_;
  int frames_ = 0;
  std::vector<std::uint8_t> previous_;
  // The last frame's bitstream and place, pushed once its duration is known.
  std::vector<std::uint8_t> pending_;
  Rect pendingRect_;
  bool blend_ = false;  // the pending frame is drawn over the one before
};

}  // namespace rtl
