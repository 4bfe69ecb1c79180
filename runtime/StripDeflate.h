// One zlib stream deflated in strips on threads: each strip is compressed on
// its own (no match reaches into the strip before it) and the pieces are
// joined in order, their checksums combined. Knows nothing of PNG; PngRows
// frames the stream as image data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rtl {

class StripDeflate {
 public:
  // zlib's compression level and strategy for every strip.
  StripDeflate(int level, int strategy) : level_(level), strategy_(strategy) {}

  // Fills a strip's bytes: strip(i, bytes) for i from 0 on, called on threads
  // threads for different strips at once.
  using StripSource = std::function<void(std::size_t, std::vector<std::uint8_t>&)>;

  // The stream made of strips more strips (its header first, at the first
  // call). Throws std::bad_alloc when memory runs out, or what strip throws.
  std::string Add(std::size_t strips, const StripSource& strip, std::size_t threads);
  // The end of the stream: the last block and the checksum.
  std::string Finish();

 private:
  struct Piece {
    std::string Bytes;
    std::uint32_t Adler = 0;
    std::size_t Length = 0;  // of the bytes before deflating
  };
  Piece Deflate(const std::vector<std::uint8_t>& bytes) const;

  int level_, strategy_;
  bool started_ = false;
  std::uint32_t adler_ = 1;  // of everything so far
};

}  // namespace rtl
