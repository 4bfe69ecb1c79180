#include "engine/TokenProgram.h"

namespace engine {

TokenProgram::TokenProgram(const RuleTable& rules, std::string_view axiom) {
  for (int letter = 0; letter < 26; ++letter) {
    begin_.push_back(std::uint32_t(tokens_.size()));
    Compile(rules.Lookup(char('a' + letter)));
  }
  begin_.push_back(std::uint32_t(tokens_.size()));
  Compile(axiom);
  begin_.push_back(std::uint32_t(tokens_.size()));
}

void TokenProgram::Compile(std::string_view text) {
  const std::size_t first = tokens_.size();
  std::vector<std::size_t> open;  // unmatched "[" tokens, innermost last
  for (const char c : text) {
    if (c >= 'a' && c <= 'z') {
      const LetterMove move = c == 'f' ? LetterMove::Draw : c == 'g' ? LetterMove::Silent : LetterMove::None;
      tokens_.push_back({TokenKind::Letter, std::uint8_t(c - 'a'), move, 0, 0});
    } else if (c >= '0' && c <= '9') {
      // Consecutive digits fold into one affine step of the count; bytes
      // without meaning between them are already gone, and they keep the count.
      const std::uint32_t digit = std::uint32_t(c - '0');
      if (tokens_.size() > first && tokens_.back().Kind == TokenKind::Digits) {
        Token& t = tokens_.back();
        t.A *= 10u;
        t.B = t.B * 10u + digit;
      } else {
        tokens_.push_back({TokenKind::Digits, 0, LetterMove::None, 10u, digit});
      }
    } else if (c == '|') {
      tokens_.push_back({TokenKind::Bar, 0, LetterMove::None, 0, 0});
    } else if (c == '+') {
      tokens_.push_back({TokenKind::Plus, 0, LetterMove::None, 0, 0});
    } else if (c == '-') {
      tokens_.push_back({TokenKind::Minus, 0, LetterMove::None, 0, 0});
    } else if (c == '[') {
      open.push_back(tokens_.size());
      tokens_.push_back({TokenKind::Open, 0, LetterMove::None, 0, 0});
    } else if (c == ']') {
      if (!open.empty()) {
        tokens_[open.back()].A = std::uint32_t(tokens_.size() - first);
        open.pop_back();
      }
      tokens_.push_back({TokenKind::Close, 0, LetterMove::None, 0, 0});
    }
  }
  for (const std::size_t i : open) tokens_[i].A = std::uint32_t(tokens_.size() - first);
}

}  // namespace engine
