// The axiom and the 26 rule bodies compiled into token arrays for the turtle:
// digit runs folded, brackets matched, meaningless bytes dropped. No interpreting.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/RuleTable.h"
#include "engine/Symbols.h"

namespace engine {

struct Token {
  TokenKind Kind;
  std::uint8_t Letter;  // 0 for a .. 25 for z
  MoveKind Move;        // a Move's, or a letter's at depth 0
  bool Plus;            // a Turn's direction
  // Digits: count <- count * A + B (mod 2^32). Open: index of the matching
  // Close within the same text, or the text's end when there is none.
  std::uint32_t A;
  std::uint32_t B;

  // Whether it is a letter expanded with this much depth left.
  bool Expands(std::int32_t depth) const { return Kind == TokenKind::Letter && depth > 0; }
};

class TokenProgram {
 public:
  static constexpr int AxiomText = 26;

  TokenProgram(const RuleTable& rules, std::string_view axiom);

  // Text 0..25: the body of a..z; AxiomText: the axiom. Offsets into Tokens().
  std::uint32_t Begin(int text) const { return begin_[std::size_t(text)]; }
  std::uint32_t End(int text) const { return begin_[std::size_t(text) + 1]; }
  const std::vector<Token>& Tokens() const { return tokens_; }
  // Where a run of the text ends: at the first "]" that closes no group of
  // its own (which ends the call), else at its end.
  std::uint32_t RunEnd(int text) const;

 private:
  void Compile(std::string_view text);

  std::vector<Token> tokens_;
  std::vector<std::uint32_t> begin_;  // 28 entries
};

}  // namespace engine
