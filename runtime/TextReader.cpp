#include "runtime/TextReader.h"

#include <algorithm>

namespace rtl {
namespace {
constexpr char ctrlZ = '\x1a';
// Blocks of a long line. Above glibc's largest mmap threshold (32 MiB), so
// that each block is mapped on its own and given back to the system the
// moment it is freed; reserved pages cost memory only once written.
constexpr std::size_t blockSize = std::size_t(64) << 20;

// The first LF, CR or Ctrl-Z of piece, or its size. One pass over the bytes:
// find_first_of would search the piece once for each of the three.
std::size_t FirstSpecial(std::string_view piece) {
  std::size_t i = 0;
  while (i < piece.size() && piece[i] != '\n' && piece[i] != '\r' && piece[i] != ctrlZ) ++i;
  return i;
}

}  // namespace

bool TextReader::Add(std::string_view piece) {
  while (!piece.empty() && lines_.size() < lineCount_) {
    const std::size_t stop = FirstSpecial(piece);
    if (!textEnded_) Append(piece.substr(0, stop));
    if (stop == piece.size()) break;
    const char c = piece[stop];
    piece.remove_prefix(stop + 1);
    if (c == ctrlZ) textEnded_ = true;
    if (c == '\n') EndLine();
  }
  return lines_.size() < lineCount_;
}

void TextReader::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    if (blocks_.empty() || blocks_.back().size() >= blockSize) {
      // A short line grows in its first block alone; later blocks are made whole.
      blocks_.emplace_back();
      if (blocks_.size() > 1) blocks_.back().reserve(blockSize);
    }
    std::string& block = blocks_.back();
    const std::size_t take = std::min(bytes.size(), blockSize - block.size());
    block.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
  }
}

void TextReader::EndLine() {
  textEnded_ = false;
  if (blocks_.size() <= 1) {
    lines_.push_back(blocks_.empty() ? std::string() : std::move(blocks_.front()));
    blocks_.clear();
    return;
  }
  std::size_t size = 0;
  for (const std::string& block : blocks_) size += block.size();
  // The line's pages fill as each block is copied and freed: the memory held
  // stays about the line's length.
  std::string line;
  line.reserve(size);
  for (std::string& block : blocks_) {
    line += block;
    std::string().swap(block);
  }
  blocks_.clear();
  lines_.push_back(std::move(line));
}

std::vector<std::string> TextReader::TakeLines() && {
  if (!blocks_.empty() && lines_.size() < lineCount_) EndLine();
  lines_.resize(lineCount_);
  return std::move(lines_);
}

std::vector<std::string> ReadLines(std::string_view bytes, std::size_t lineCount) {
  TextReader reader(lineCount);
  reader.Add(bytes);
  return std::move(reader).TakeLines();
}

std::string FieldLine(std::string_view text) {
  std::string line(text.substr(0, text.find_first_of("\r\n")));
  std::erase(line, ctrlZ);
  return line;
}

}  // namespace rtl
