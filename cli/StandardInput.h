// Standard input as the renderer reads it (--params -): a stream buffer over a
// file descriptor that keeps the system's error number of a failed read, and
// the error such a read ends with. Knows no parameter files.
#pragma once

#include <array>
#include <istream>
#include <streambuf>

#include "runtime/Errors.h"

namespace cli {

// Reads from the descriptor, which it does not own; a failed read ends the
// input like its end, with the error kept.
class DescriptorSource final : public std::streambuf {
 public:
  explicit DescriptorSource(int descriptor) : descriptor_(descriptor) {}
  // errno of the failed read; 0 while every read went through.
  int Error() const { return error_; }

 protected:
  int_type underflow() override;

 private:
  int descriptor_;
  int error_ = 0;
  std::array<char, 65536> buffer_;
};

// The system's message for a failed read; the reader names the input.
class InputError : public rtl::Exception {
 public:
  explicit InputError(int errorCode);
};

// Throws InputError when in reads from a DescriptorSource whose read failed.
void CheckInput(const std::istream& in);

}  // namespace cli
