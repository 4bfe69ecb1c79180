#include "runtime/StripDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "runtime/AddressSpace.h"

namespace rtl {

namespace {

// Room left under a limit on address space for the rest of the program while
// strips are deflated (a strip and its deflate state take about 1 MB).
constexpr std::size_t MarginBytes = std::size_t(16) << 20;

// Raw deflate of one strip, ended on a byte boundary but not as the last
// block, so that the next strip's blocks may follow at once.
class RawDeflate {
 public:
  RawDeflate(int level, int strategy) {
    if (deflateInit2(&z_, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) throw std::bad_alloc();
  }
  ~RawDeflate() { deflateEnd(&z_); }
  RawDeflate(const RawDeflate&) = delete;
  RawDeflate& operator=(const RawDeflate&) = delete;

  std::string Run(const std::uint8_t* bytes, std::size_t length, int flush) {
    std::string out(deflateBound(&z_, uLong(length)) + 16, '\0');
    z_.next_in = const_cast<Bytef*>(bytes);
    z_.avail_in = uInt(length);
    z_.next_out = reinterpret_cast<Bytef*>(out.data());
    z_.avail_out = uInt(out.size());
    // The bound holds the whole strip and its flush, so one call takes it all.
    if (deflate(&z_, flush) == Z_STREAM_ERROR || z_.avail_in != 0) throw std::logic_error("deflate");
    // Only what was made is kept: strips wait for the slowest of them.
    return out.substr(0, out.size() - z_.avail_out);
  }

 private:
  z_stream z_{};
};

}  // namespace

StripDeflate::Piece StripDeflate::Deflate(const std::vector<std::uint8_t>& bytes) const {
  RawDeflate z(level_, strategy_);
  Piece piece;
  piece.Bytes = z.Run(bytes.data(), bytes.size(), Z_SYNC_FLUSH);
  piece.Adler = std::uint32_t(adler32_z(1, bytes.data(), bytes.size()));
  piece.Length = bytes.size();
  return piece;
}

std::string StripDeflate::Add(std::size_t strips, const StripSource& strip, std::size_t threads) {
  std::vector<Piece> pieces(strips);
  std::atomic<std::size_t> next{0};
  std::exception_ptr error;
  std::mutex errorMutex;
  auto work = [&] {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i; (i = next++) < strips;) {
      try {
        bytes.clear();
        strip(i, bytes);
        pieces[i] = Deflate(bytes);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(errorMutex);
        if (!error) error = std::current_exception();
        next = strips;
      }
    }
  };
  std::vector<std::thread> workers;
  // Under a limit on threads or address space, the caller deflates what the
  // others leave.
  const std::size_t room = ThreadsWithRoom(MarginBytes, 0);
  if (room != SIZE_MAX) threads = std::min(threads, 1 + room);
  try {
    for (std::size_t t = 1; t < std::min(threads, strips); ++t) workers.emplace_back(work);
  } catch (const std::system_error&) {
  }
  work();
  for (std::thread& worker : workers) worker.join();
  if (error) std::rethrow_exception(error);

  std::string out;
  if (!started_) out = "\x78\x01";  // deflate, 32 KB window; its check bits
  started_ = true;
  for (Piece& piece : pieces) {
    out += piece.Bytes;
    adler_ = std::uint32_t(adler32_combine(adler_, piece.Adler, z_off_t(piece.Length)));
  }
  return out;
}

std::string StripDeflate::Finish() {
  std::string out;
  if (!started_) out = "\x78\x01";
  started_ = true;
  RawDeflate z(level_, strategy_);
  out += z.Run(nullptr, 0, Z_FINISH);
  for (int shift = 24; shift >= 0; shift -= 8) out += char((adler_ >> shift) & 0xff);
  return out;
}

}  // namespace rtl
