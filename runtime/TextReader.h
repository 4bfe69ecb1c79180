// Splits bytes into the lines of a text file as the program reads them.
// Knows nothing of encodings or files; the caller supplies the bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rtl {

class TextReader {
 public:
  // The reader keeps a view: the bytes must outlive it.
  explicit TextReader(std::string_view bytes) : bytes_(bytes) {}
  explicit TextReader(std::string&&) = delete;

  // The next line without its line end. LF ends a line; every CR is dropped
  // (one before LF is part of the line end, a lone one is ignored); Ctrl-Z
  // ends the text and the rest of its line is skipped. At the end of the
  // bytes every further line is empty.
  std::string ReadLine();
  bool AtEnd() const { return position_ >= bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

// What one line of the file can carry of text: up to its first CR or LF,
// without Ctrl-Z. The same in UTF-8 and CP932, whose second bytes are never
// one of these.
std::string FieldLine(std::string_view text);

}  // namespace rtl
