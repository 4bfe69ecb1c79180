// Standard output as the renderer writes it: a stream buffer over a file
// descriptor that keeps the system's error number of the first failed write,
// and the error a failed output ends with. Knows no pictures.
#pragma once

#include <array>
#include <ostream>
#include <streambuf>
#include <string>

#include "runtime/Errors.h"
#include "runtime/FileIO.h"

namespace cli {

// Writes through to the descriptor, which it does not own; after the first
// failure it writes nothing more and the stream turns bad.
class DescriptorBuffer final : public std::streambuf {
 public:
  explicit DescriptorBuffer(int descriptor);
  ~DescriptorBuffer() override;
  // errno of the first failed write; 0 while every write went through.
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize count) override;
  int sync() override;

 private:
  bool Drain(const char* data, std::size_t count);

  int descriptor_;
  int error_ = 0;
  std::array<char, 65536> buffer_;
};

// "standard output: <the system's message>".
class OutputError : public rtl::Exception {
 public:
  explicit OutputError(int errorCode);
};

// Flushes out; throws OutputError with the failure's error number when out
// is bad (EIO when out keeps none).
void CheckOutput(std::ostream& out);

// Writes every piece of bytes to out, then checks it as above.
void WriteAll(std::ostream& out, const rtl::ByteSource& bytes);

}  // namespace cli
