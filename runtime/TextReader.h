// Splits a text into the lines of a text file as the program reads them, from
// pieces as they arrive (a file, a pipe), up to a given number of lines.
// Knows nothing of encodings or files; the caller supplies the bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// LF ends a line; every CR is dropped (one before LF is part of the line end, a
// lone one is ignored); Ctrl-Z ends the text and the rest of its line is
// skipped. A line may be of any length: it is gathered in blocks and joined
// once complete, so a long line costs its length and a block, not the
// doubling of a growing string.
class TextReader {
 public:
  explicit TextReader(std::size_t lineCount) : lineCount_(lineCount) {}

  // Takes the next piece of the text; false once lineCount lines are
  // complete, and what follows them is not needed.
  bool Add(std::string_view piece);
  // lineCount lines: a last line without its line end is taken whole, and
  // every line at or beyond the end of the text is empty.
  std::vector<std::string> TakeLines() &&;

 private:
  void Append(std::string_view bytes);
  void EndLine();

  std::size_t lineCount_;
  std::vector<std::string> lines_;
  std::vector<std::string> blocks_;  // the line being read
  bool textEnded_ = false;           // a Ctrl-Z stood in it
};

// The first lineCount lines of bytes, as TextReader reads them.
std::vector<std::string> ReadLines(std::string_view bytes, std::size_t lineCount);

// What one line of the file can carry of text: up to its first CR or LF,
// without Ctrl-Z. The same in UTF-8 and CP932, whose second bytes are never
// one of these.
std::string FieldLine(std::string_view text);

}  // namespace rtl
