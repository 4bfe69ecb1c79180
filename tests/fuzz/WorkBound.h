// The work of one pass, bounded before it runs, so fuzz inputs that would
// expand for hours are set aside. Counts; interprets nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/RuleTable.h"

// An upper bound of the symbols a pass visits: every character of a text once,
// plus, while depth remains, the visits of each letter's body one level down.
// Saturates at limit + 1.
inline std::uint64_t VisitBound(const engine::RuleTable& rules, std::string_view axiom, std::int32_t depth,
                                std::uint64_t limit) {
  auto add = [limit](std::uint64_t a, std::uint64_t b) { return a + b > limit ? limit + 1 : a + b; };
  std::array<std::array<std::uint64_t, 26>, 26> letterCounts{};
  std::array<std::uint64_t, 26> lengths{};
  for (int c = 0; c < 26; ++c) {
    const std::string_view body = rules.Lookup(static_cast<char>('a' + c));
    lengths[c] = body.size() > limit ? limit + 1 : body.size();
    for (const char s : body) {
      if (s >= 'a' && s <= 'z') ++letterCounts[c][s - 'a'];
    }
  }
  // below[c]: visits of the body of c interpreted one level lower.
  std::array<std::uint64_t, 26> below = lengths;
  for (std::int32_t level = 1; level < depth; ++level) {
    std::array<std::uint64_t, 26> next{};
    for (int c = 0; c < 26; ++c) {
      std::uint64_t sum = lengths[c];
      for (int x = 0; x < 26; ++x) {
        if (letterCounts[c][x] == 0) continue;
        const std::uint64_t part = below[x] > limit / letterCounts[c][x] ? limit + 1 : below[x] * letterCounts[c][x];
        sum = add(sum, part);
      }
      next[c] = sum;
    }
    below = next;
  }
  std::uint64_t total = axiom.size() > limit ? limit + 1 : axiom.size();
  if (depth > 0) {
    for (const char s : axiom) {
      if (s >= 'a' && s <= 'z') total = add(total, below[s - 'a']);
    }
  }
  return total;
}
