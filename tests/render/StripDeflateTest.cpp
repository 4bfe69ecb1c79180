// Strips deflated on their own and on threads make one zlib stream that
// inflates to the strips in order, checksum included.
#include "runtime/StripDeflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Strip i: i × 37 bytes, runs and noise, so that strips differ in length
// and the first is empty.
std::vector<std::uint8_t> StripBytes(std::size_t i) {
  std::vector<std::uint8_t> bytes(i * 37);
  std::uint32_t state = std::uint32_t(i) * 2654435761u;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    state = state * 1103515245u + 12345u;
    bytes[k] = k % 50 < 30 ? std::uint8_t(i) : std::uint8_t(state >> 24);
  }
  return bytes;
}

std::string Inflate(const std::string& stream, std::size_t length) {
  std::string out(length + 1, '\0');  // one more: a stream too long shows
  uLongf made = uLongf(out.size());
  const int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &made,
                                reinterpret_cast<const Bytef*>(stream.data()), uLong(stream.size()));
  if (status != Z_OK) throw std::runtime_error("inflate: " + std::to_string(status));
  out.resize(made);
  return out;
}

struct StripCase {
  std::vector<std::size_t> Calls;  // strips given at each call
  std::size_t Threads;
};

class StripDeflateCases : public testing::TestWithParam<StripCase> {};

TEST_P(StripDeflateCases, InflatesToTheStripsInOrder) {
  rtl::StripDeflate deflate(Z_DEFAULT_COMPRESSION, Z_RLE);
  std::string stream, expected;
  std::size_t first = 0;
  for (std::size_t strips : GetParam().Calls) {
    stream += deflate.Add(
        strips, [first](std::size_t i, std::vector<std::uint8_t>& bytes) { bytes = StripBytes(first + i); },
        GetParam().Threads);
    for (std::size_t i = first; i < first + strips; ++i) {
      const std::vector<std::uint8_t> bytes = StripBytes(i);
      expected.append(bytes.begin(), bytes.end());
    }
    first += strips;
  }
  stream += deflate.Finish();
  EXPECT_EQ(Inflate(stream, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Calls, StripDeflateCases,
                         testing::Values(StripCase{{}, 1}, StripCase{{0}, 3}, StripCase{{1}, 1}, StripCase{{40}, 1},
                                         StripCase{{40}, 6}, StripCase{{3, 0, 50, 1}, 4}, StripCase{{200}, 64}));

TEST(StripDeflate, HandsOnWhatAStripThrowsOnAnotherThread) {
  rtl::StripDeflate deflate(Z_DEFAULT_COMPRESSION, Z_RLE);
  auto strip = [](std::size_t i, std::vector<std::uint8_t>& bytes) {
    if (i == 17) throw std::runtime_error("strip 17");
    bytes = StripBytes(i);
  };
  try {
    deflate.Add(30, strip, 4);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "strip 17");
  }
}

}  // namespace
