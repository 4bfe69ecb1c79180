/*
 * Gathers small writes in a buffer and passes large ones straight to a file descriptor. Both go
 * through Drain, which keeps the first error and then writes nothing more; the stream turns bad,
 * and CheckOutput, called once the writing is done, throws that error.
 */
#include "cli/StandardOutput.h"

#include <cerrno>
#include <string_view>

#include <unistd.h>

#include "cli/Messages.h"
#include "runtime/FileErrors.h"

namespace cli {

DescriptorBuffer::DescriptorBuffer(int descriptor) : descriptor_(descriptor) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

// A failure here has no one left to hear of it, so CheckOutput has to run earlier.
DescriptorBuffer::~DescriptorBuffer() { sync(); }

bool DescriptorBuffer::Drain(const char* data, std::size_t count) {
  while (count > 0 && error_ == 0) {
    const ssize_t written = ::write(descriptor_, data, count);
    if (written < 0) {
      if (errno != EINTR) error_ = errno;
      continue;
    }
    // write may take fewer bytes than asked: of 100 it may take 60, and the loop offers the other
    // 40.
    data += written;
    count -= std::size_t(written);
  }
  return error_ == 0;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (sync() != 0) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

// Buffered bytes go out before a large piece, which keeps the order.
std::streamsize DescriptorBuffer::xsputn(const char* data, std::streamsize count) {
  // Large pieces (picture rows, whole documents) skip the buffer.
  if (count >= std::streamsize(buffer_.size())) return sync() == 0 && Drain(data, std::size_t(count)) ? count : 0;
  return std::streambuf::xsputn(data, count);
}

int DescriptorBuffer::sync() {
  const bool drained = Drain(pbase(), std::size_t(pptr() - pbase()));
  // Emptied after a failure too; error_ stays set, so each later sync still returns -1.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return drained ? 0 : -1;
}

OutputError::OutputError(int errorCode)
    : rtl::Exception(Tr("standard output") + ": " + rtl::SystemErrorText(errorCode)) {}

void CheckOutput(std::ostream& out) {
  if (out.flush()) return;
  const auto* buffer = dynamic_cast<const DescriptorBuffer*>(out.rdbuf());
  throw OutputError(buffer && buffer->Error() != 0 ? buffer->Error() : EIO);
}

void WriteAll(std::ostream& out, const rtl::ByteSource& bytes) {
  for (std::string_view piece; !(piece = bytes()).empty() && out;)
    out.write(piece.data(), std::streamsize(piece.size()));
  CheckOutput(out);
}

}  // namespace cli
