/*
 * Fills a stream's buffer from a file descriptor, one read at a time. A failed read looks to the
 * stream like the end of input, so a caller that must tell the two apart calls CheckInput after
 * reading.
 */
#include "cli/StandardInput.h"

#include <cerrno>

#include <unistd.h>

#include "runtime/FileErrors.h"

namespace cli {

DescriptorSource::int_type DescriptorSource::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (error_ != 0) return traits_type::eof();
  ssize_t count;
  // A read that a signal interrupted is tried again, not kept as an error.
  while ((count = ::read(descriptor_, buffer_.data(), buffer_.size())) < 0 && errno == EINTR) {
  }
  if (count < 0) error_ = errno;
  if (count <= 0) return traits_type::eof();
  setg(buffer_.data(), buffer_.data(), buffer_.data() + count);
  return traits_type::to_int_type(*gptr());
}

InputError::InputError(int errorCode) : rtl::Exception(rtl::SystemErrorText(errorCode)) {}

void CheckInput(const std::istream& in) {
  const auto* source = dynamic_cast<const DescriptorSource*>(in.rdbuf());
  if (source && source->Error() != 0) throw InputError(source->Error());
}

}  // namespace cli
