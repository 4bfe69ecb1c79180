/*
 * Builds one token array out of the rule bodies and the axiom, so that a walk reads tokens instead
 * of text. The constructor appends text after text and notes each start in begin_; Compile stores
 * bracket targets relative to its own text, while RunEnd returns an offset into the whole array.
 */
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

std::uint32_t TokenProgram::RunEnd(int text) const {
  std::size_t open = 0;
  std::uint32_t end = End(text);
  for (std::uint32_t i = Begin(text); i < end; ++i) {
    if (tokens_[i].Kind == TokenKind::Open) ++open;
    // An inner "]" only lowers the depth; one met at depth 0 sets end to i, which also stops the
    // loop. For "[a]]b" the result is Begin(text) + 3.
    if (tokens_[i].Kind == TokenKind::Close && open-- == 0) end = i;
  }
  return end;
}

void TokenProgram::Compile(std::string_view text) {
  const std::size_t first = tokens_.size();
  std::vector<std::size_t> open;  // unmatched "[" tokens, innermost last
  for (const char c : text) {
    const SymbolMeaning& m = Meaning(c);
    if (!m.Meaningful) continue;
    const std::uint8_t letter = m.Kind == TokenKind::Letter ? std::uint8_t(c - 'a') : 0;
    if (m.Kind == TokenKind::Digits) {
      // Consecutive digits fold into one affine step of the count; bytes
      // without meaning between them are already gone, and they keep the count.
      const std::uint32_t digit = std::uint32_t(c - '0');
      // Comparing with first keeps a text's leading digits out of the previous text's last token.
      // "12" starts as A = 10, B = 1 and becomes A = 100, B = 12.
      if (tokens_.size() > first && tokens_.back().Kind == TokenKind::Digits) {
        Token& t = tokens_.back();
        t.A *= 10u;
        t.B = t.B * 10u + digit;
        continue;
      }
      tokens_.push_back({m.Kind, 0, m.Move, m.Plus, 10u, digit});
      continue;
    }
    if (m.Kind == TokenKind::Open) open.push_back(tokens_.size());
    if (m.Kind == TokenKind::Close && !open.empty()) {
      tokens_[open.back()].A = std::uint32_t(tokens_.size() - first);
      open.pop_back();
    }
    tokens_.push_back({m.Kind, letter, m.Move, m.Plus, 0, 0});
  }
  for (const std::size_t i : open) tokens_[i].A = std::uint32_t(tokens_.size() - first);
}

}  // namespace engine
