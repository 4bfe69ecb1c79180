#include "engine/RuleTable.h"

#include "engine/Symbols.h"

namespace engine {

std::string LowerCaseAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return lower;
}

void RuleTable::Reset() {
  for (std::size_t i = 0; i < bodies_.size(); ++i) bodies_[i] = std::string(1, char('a' + i));
}

namespace {

// Bytes of the character that starts at text[i]: UTF-8 lead bytes give its length.
std::size_t CharacterLength(std::string_view text, std::size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A broken sequence counts byte by byte.
  for (std::size_t k = 1; k < length; ++k)
    if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  return length;
}

}  // namespace

void RuleTable::ApplyRuleLine(std::string_view line) {
  const std::string lower = LowerCaseAscii(line);
  if (lower.empty()) return;  // becomes " ", which names no letter
  const char letter = lower[0];
  if (Meaning(letter).Kind != TokenKind::Letter || !Meaning(letter).Meaningful) return;
  // The second character is skipped whole, whatever it is.
  std::size_t bodyStart = 1;
  if (bodyStart < lower.size()) bodyStart += CharacterLength(lower, bodyStart);
  bodies_[std::size_t(letter - 'a')] = lower.substr(std::min(bodyStart, lower.size()));
}

}  // namespace engine
