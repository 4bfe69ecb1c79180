#include "engine/ExpansionSummaries.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/FastMemo.h"

namespace engine {

namespace {

constexpr std::uint64_t FractionMask = (std::uint64_t(1) << 52) - 1;
// Beyond this an offset can no longer stay inside any binade.
constexpr std::int64_t Escaped = std::int64_t(1) << 53;
// Tokens one request may walk in all before it gives up; the parts it finished stay.
constexpr std::int64_t RequestBudget = std::int64_t(1) << 16;
// Expansions of up to so many moves that cross a binade replay their tape
// for the axis instead of looking up their parts.
constexpr std::uint64_t MaxTapeWalk = 64;
// Parts of expansions kept for the walks of one axis.
constexpr std::size_t MaxParts = std::size_t(1) << 22;

std::uint64_t KeyOf(std::size_t slot, std::int32_t id, Axis axis, std::uint32_t code, unsigned bit) {
  return ((std::uint64_t(slot) << 28 | std::uint64_t(id)) << 14 | std::uint64_t(code) << 2 |
          std::uint64_t(axis) << 1 | bit) + 1;
}

std::uint64_t Mix(std::uint64_t key) {
  key ^= key >> 31;
  key *= 0x9e3779b97f4a7c15ull;
  return key ^ (key >> 29);
}

}  // namespace

bool StepIncrement(long double step, std::uint32_t code, unsigned bit, std::int64_t& increment) {
  // Any coordinate of the binade with that last bit gives the same increment:
  // take the one in the middle.
  const std::uint64_t before = std::uint64_t(code) << 52 | std::uint64_t(1) << 51 | bit;
  const double after = static_cast<double>(std::bit_cast<double>(before) + step);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(after);
  if (bits >> 52 != code) return false;
  increment = std::int64_t(bits & FractionMask) - std::int64_t(before & FractionMask);
  return increment <= Escaped / 8 && increment >= -Escaped / 8;
}

ExpansionSummaries::ExpansionSummaries(FastMemo& memo, bool mayAdd, std::mutex* lock, std::size_t maxEntries)
    : memo_(memo), mayAdd_(mayAdd), lock_(lock), maxEntries_(maxEntries) {}

const AxisEffect* ExpansionSummaries::Find(std::size_t slot, int letter, std::int32_t depth, std::int32_t id,
                                           Axis axis, std::uint32_t code, unsigned bit) {
  if (off_ || !Serve(memo_.Depth())) return nullptr;
  if (const AxisEffect* known = Lookup(KeyOf(slot, id, axis, code, bit))) {
    ++hits_;
    return known;
  }
  // Most of what is computed must come back, or the table only costs.
  if (computed_ >= 4096 && hits_ < computed_) {
    off_ = true;
    return nullptr;
  }
  budget_ = RequestBudget;
  ++computed_;
  return Get(slot, letter, depth, id, axis, code, bit);
}

const AxisEffect* ExpansionSummaries::Get(std::size_t slot, int letter, std::int32_t depth, std::int32_t id,
                                          Axis axis, std::uint32_t code, unsigned bit) {
  const std::uint64_t key = KeyOf(slot, id, axis, code, bit);
  if (const AxisEffect* known = Lookup(key)) return known;
  if (size_ >= maxEntries_) return nullptr;
  AxisEffect effect;
  if (!Compute(letter, depth, id, axis, code, bit, effect)) return nullptr;
  return Insert(key, effect);
}

std::int32_t ExpansionSummaries::Turn(std::int32_t id, std::uint32_t count, bool plus) {
  if (lock_ == nullptr) return memo_.Headings().Turn(id, count, plus, memo_.TurnAngle(), mayAdd_);
  std::lock_guard<std::mutex> hold(*lock_);
  return memo_.Headings().Turn(id, count, plus, memo_.TurnAngle(), mayAdd_);
}

bool ExpansionSummaries::Compute(int letter, std::int32_t depth, std::int32_t id, Axis axis, std::uint32_t code,
                                 unsigned bit, AxisEffect& effect) {
  const TokenProgram& program = memo_.Program();
  const std::vector<Token>& tokens = program.Tokens();
  const std::uint32_t base = program.Begin(letter), end = program.End(letter) - base;
  budget_ -= std::int64_t(end) + 1;
  if (budget_ < 0) return false;
  const std::int32_t inner = depth - 1;
  const long double step = memo_.StepTable()[std::size_t(memo_.Depth() - inner)];
  struct Open {
    std::int64_t Offset;
    std::int32_t Id;
    std::uint32_t Resume;
  };
  std::vector<Open> open;
  std::int64_t offset = 0, lo = 0, hi = 0, drawLo = Escaped, drawHi = -Escaped;
  std::int32_t current = id;
  std::uint32_t pos = 0, count = 0;
  effect.Usable = false;
  // A move of the body: its increment from the heading and the last bit.
  auto move = [&](bool draw) {
    const HeadingTable& headings = memo_.Headings();
    const long double d = step * (axis == Axis::X ? headings.Sin(current) : headings.Cos(current));
    std::int64_t increment;
    if (!StepIncrement(d, code, unsigned(bit + std::uint64_t(offset)) & 1, increment)) return false;
    if (draw) drawLo = std::min(drawLo, offset), drawHi = std::max(drawHi, offset);
    offset += increment;
    if (draw) drawLo = std::min(drawLo, offset), drawHi = std::max(drawHi, offset);
    lo = std::min(lo, offset), hi = std::max(hi, offset);
    return true;
  };
  for (;;) {
    if (pos >= end) {
      if (open.empty()) break;
      offset = open.back().Offset, current = open.back().Id, pos = open.back().Resume;
      open.pop_back();
      count = 0;
      continue;
    }
    const Token& t = tokens[base + pos++];
    switch (t.Kind) {
      case TokenKind::Letter:
        if (inner > 0) {
          const std::size_t child = memo_.Slot(t.Letter, inner);
          if (memo_.Effect(child) == EffectNone) break;
          const AxisEffect* c = Get(child, t.Letter, inner, current, axis, code, unsigned(bit + std::uint64_t(offset)) & 1);
          if (c == nullptr) return false;
          if (!c->Usable) return true;  // the child leaves the binade from anywhere in it, so this does too
          lo = std::min(lo, offset + c->Lo), hi = std::max(hi, offset + c->Hi);
          if (c->Draws()) drawLo = std::min(drawLo, offset + c->DrawLo), drawHi = std::max(drawHi, offset + c->DrawHi);
          offset += c->Offset;
          current = c->ExitId;
        } else if (t.Move != LetterMove::None && !move(t.Move == LetterMove::Draw)) {
          return true;
        }
        break;
      case TokenKind::Bar:
        if (!move(true)) return true;
        break;
      case TokenKind::Digits:
        count = count * t.A + t.B;
        break;
      case TokenKind::Plus:
      case TokenKind::Minus:
        current = Turn(current, count, t.Kind == TokenKind::Plus);
        if (current == OverflowId) return true;  // the walk raises there
        if (current < 0) return false;           // a heading this walk may not add
        count = 0;
        break;
      case TokenKind::Open:
        open.push_back({offset, current, std::min(t.A + 1, end)});
        count = 0;
        break;
      case TokenKind::Close:
        if (open.empty()) {
          pos = end;  // ends the expansion
        } else {
          offset = open.back().Offset, current = open.back().Id, pos = open.back().Resume;
          open.pop_back();
          count = 0;
        }
        break;
    }
    if (lo <= -Escaped || hi >= Escaped) return true;
  }
  effect = {offset, lo, hi, drawLo, drawHi, current, true};
  if (!effect.Draws()) effect.DrawLo = 1, effect.DrawHi = 0;
  return true;
}

bool ExpansionSummaries::WalkTape(const Tape& tape, Axis axis, AxisWalk& walk) {
  const std::uint32_t* op = memo_.PackedOps().data() + tape.PackedOffset;
  const std::uint32_t* const end = op + tape.PackedLength;
  const Step* steps = memo_.Steps().data();
  if (stack_.size() < MaxTapeOps + 8) stack_.resize(MaxTapeOps + 8);
  double* top = stack_.data();
  *top = walk.Value;
  double low = walk.Drew ? walk.DrawMin : DBL_MAX, high = walk.Drew ? walk.DrawMax : -DBL_MAX;
  bool finite = true;
  for (; op != end; ++op) {
    const std::uint32_t code = *op;
    top -= (code >> PackedPopShift) & 3;
    const double from = *top;
    top[1] = from;
    top[2] = from;
    top[3] = from;
    top += (code >> PackedPushShift) & 3;
    const Step& s = steps[code & PackedStepMask];
    const double next = static_cast<double>(from + (axis == Axis::X ? s.Dx : s.Dy));
    *top = next;
    if (code & PackedDraw) {
      low = std::min(low, std::min(from, next));
      high = std::max(high, std::max(from, next));
    } else {
      finite = finite && std::fabs(next) <= DBL_MAX;
    }
  }
  if (!finite || !(std::fabs(low) <= DBL_MAX && std::fabs(high) <= DBL_MAX)) {
    if (tape.Segments > 0 || !finite) return false;
  }
  if (tape.Segments > 0) walk.DrawMin = low, walk.DrawMax = high, walk.Drew = true;
  walk.Value = *top;
  walk.ExitId = tape.ExitId;
  return true;
}

const ExpansionSummaries::PartList* ExpansionSummaries::PartsFor(std::size_t slot, int letter, std::int32_t depth,
                                                                 std::int32_t id) {
  const std::uint64_t key = std::uint64_t(slot) << 28 | std::uint64_t(id);
  if (const auto known = lists_.find(key); known != lists_.end()) return &known->second;
  const TokenProgram& program = memo_.Program();
  const std::vector<Token>& tokens = program.Tokens();
  const std::uint32_t base = program.Begin(letter), end = program.End(letter) - base;
  if (parts_.size() + end > MaxParts) return nullptr;
  const std::int32_t inner = depth - 1;
  std::vector<Part> parts;  // apart: the children's lists are made on the way
  struct Open {
    std::int32_t Id;
    std::uint32_t Resume;
  };
  std::vector<Open> open;
  std::int32_t current = id;
  std::uint32_t pos = 0, count = 0;
  auto close = [&] {
    parts.push_back({PartPop, 0, false, 0});
    current = open.back().Id, pos = open.back().Resume;
    open.pop_back();
    count = 0;
  };
  for (;;) {
    if (pos >= end) {
      if (open.empty()) break;
      close();
      continue;
    }
    const Token& t = tokens[base + pos++];
    switch (t.Kind) {
      case TokenKind::Letter:
        if (inner > 0) {
          const std::size_t child = memo_.Slot(t.Letter, inner);
          const std::uint8_t effect = memo_.Effect(child);
          if (effect == EffectNone) break;
          std::int32_t exit = NoId;
          if (memo_.Tapeable(child)) {
            const std::int32_t tape = TapeOf(t.Letter, inner, current);
            if (tape >= 0) exit = memo_.Tapes()[std::size_t(tape)].ExitId;
          }
          if (exit < 0) {
            const PartList* list = PartsFor(child, t.Letter, inner, current);
            if (list == nullptr) return nullptr;
            exit = list->ExitId;
          }
          if (effect != EffectTurnsOnly) parts.push_back({PartChild, t.Letter, false, current});
          current = exit;
        } else if (t.Move != LetterMove::None) {
          parts.push_back({PartMove, 0, t.Move == LetterMove::Draw, current});
        }
        break;
      case TokenKind::Bar:
        parts.push_back({PartMove, 0, true, current});
        break;
      case TokenKind::Digits:
        count = count * t.A + t.B;
        break;
      case TokenKind::Plus:
      case TokenKind::Minus:
        current = Turn(current, count, t.Kind == TokenKind::Plus);
        if (current < 0) return nullptr;
        count = 0;
        break;
      case TokenKind::Open:
        open.push_back({current, std::min(t.A + 1, end)});
        parts.push_back({PartPush, 0, false, 0});
        count = 0;
        break;
      case TokenKind::Close:
        if (open.empty()) pos = end;
        else close();
        break;
    }
  }
  if (parts_.size() + parts.size() > MaxParts) return nullptr;
  const PartList list{std::uint32_t(parts_.size()), std::uint32_t(parts.size()), current};
  parts_.insert(parts_.end(), parts.begin(), parts.end());
  return &lists_.emplace(key, list).first->second;
}

bool ExpansionSummaries::WalkParts(const PartList& list, std::int32_t depth, Axis axis, AxisWalk& walk,
                                   StopCheck& stop) {
  const long double step = memo_.StepTable()[std::size_t(memo_.Depth() - depth + 1)];
  const HeadingTable& headings = memo_.Headings();
  const std::size_t base = groups_.size();
  for (std::uint32_t i = list.Offset; i < list.Offset + list.Length; ++i) {
    stop.Tick();
    const Part part = parts_[i];  // a copy: walking the parts may add parts
    switch (part.Kind) {
      case PartChild:
        if (!Walk(part.Letter, depth - 1, part.Id, axis, walk, stop)) {
          groups_.resize(base);
          return false;
        }
        break;
      case PartMove: {
        const double next =
            static_cast<double>(walk.Value + step * (axis == Axis::X ? headings.Sin(part.Id) : headings.Cos(part.Id)));
        if (!(std::fabs(next) <= DBL_MAX)) {
          groups_.resize(base);
          return false;
        }
        if (part.Draw) {
          const double low = std::min(walk.Value, next), high = std::max(walk.Value, next);
          walk.DrawMin = walk.Drew ? std::min(walk.DrawMin, low) : low;
          walk.DrawMax = walk.Drew ? std::max(walk.DrawMax, high) : high;
          walk.Drew = true;
        }
        walk.Value = next;
        break;
      }
      case PartPush:
        groups_.push_back(walk.Value);
        break;
      case PartPop:
        walk.Value = groups_.back();
        groups_.pop_back();
        break;
    }
  }
  walk.ExitId = list.ExitId;
  return true;
}

std::int32_t ExpansionSummaries::TapeOf(int letter, std::int32_t depth, std::int32_t id) {
  if (lock_ == nullptr) return memo_.TapeFor(letter, depth, id, mayAdd_);
  std::lock_guard<std::mutex> hold(*lock_);
  return memo_.TapeFor(letter, depth, id, mayAdd_);
}

bool ExpansionSummaries::Walk(int letter, std::int32_t depth, std::int32_t id, Axis axis, AxisWalk& walk,
                              StopCheck& stop) {
  const std::size_t slot = memo_.Slot(letter, depth);
  Binade b;
  if (memo_.ExpansionMoves(slot) >= MinMoves && Binade::Of(walk.Value, b)) {
    const AxisEffect* e = Find(slot, letter, depth, id, axis, b.Code, b.LastBit());
    if (e != nullptr && e->Usable && b.Holds(*e)) {
      if (e->Draws()) {
        walk.DrawMin = walk.Drew ? std::min(walk.DrawMin, b.Min(e->DrawLo, e->DrawHi)) : b.Min(e->DrawLo, e->DrawHi);
        walk.DrawMax = walk.Drew ? std::max(walk.DrawMax, b.Max(e->DrawLo, e->DrawHi)) : b.Max(e->DrawLo, e->DrawHi);
        walk.Drew = true;
      }
      walk.Value = b.Value(b.Mantissa + e->Offset);
      walk.ExitId = e->ExitId;
      return true;
    }
  }
  // Small expansions replay their tape; larger ones look at their parts.
  if (memo_.ExpansionMoves(slot) <= MaxTapeWalk && memo_.Tapeable(slot)) {
    const std::int32_t tape = TapeOf(letter, depth, id);
    if (tape >= 0) return WalkTape(memo_.Tapes()[std::size_t(tape)], axis, walk);
  }
  if (const PartList* list = PartsFor(slot, letter, depth, id)) return WalkParts(*list, depth, axis, walk, stop);
  const TokenProgram& program = memo_.Program();
  const std::vector<Token>& tokens = program.Tokens();
  const std::uint32_t base = program.Begin(letter), end = program.End(letter) - base;
  const std::int32_t inner = depth - 1;
  const long double step = memo_.StepTable()[std::size_t(memo_.Depth() - inner)];
  struct Open {
    double Value;
    std::int32_t Id;
    std::uint32_t Resume;
  };
  std::vector<Open> open;
  std::int32_t current = id;
  std::uint32_t pos = 0, count = 0;
  auto move = [&](bool draw) {
    const HeadingTable& headings = memo_.Headings();
    const double next =
        static_cast<double>(walk.Value + step * (axis == Axis::X ? headings.Sin(current) : headings.Cos(current)));
    if (!(std::fabs(next) <= DBL_MAX)) return false;
    if (draw) {
      const double low = std::min(walk.Value, next), high = std::max(walk.Value, next);
      walk.DrawMin = walk.Drew ? std::min(walk.DrawMin, low) : low;
      walk.DrawMax = walk.Drew ? std::max(walk.DrawMax, high) : high;
      walk.Drew = true;
    }
    walk.Value = next;
    return true;
  };
  for (;;) {
    stop.Tick();
    if (pos >= end) {
      if (open.empty()) break;
      walk.Value = open.back().Value, current = open.back().Id, pos = open.back().Resume;
      open.pop_back();
      count = 0;
      continue;
    }
    const Token& t = tokens[base + pos++];
    switch (t.Kind) {
      case TokenKind::Letter:
        if (inner > 0) {
          const std::uint8_t effect = memo_.Effect(memo_.Slot(t.Letter, inner));
          if (effect == EffectNone) break;
          if (effect == EffectTurnsOnly) {
            // Its recorded tape holds no move, only where the heading ends.
            const std::int32_t tape = TapeOf(t.Letter, inner, current);
            if (tape >= 0) {
              current = memo_.Tapes()[std::size_t(tape)].ExitId;
              break;
            }
          }
          if (!Walk(t.Letter, inner, current, axis, walk, stop)) return false;
          current = walk.ExitId;
        } else if (t.Move != LetterMove::None && !move(t.Move == LetterMove::Draw)) {
          return false;
        }
        break;
      case TokenKind::Bar:
        if (!move(true)) return false;
        break;
      case TokenKind::Digits:
        count = count * t.A + t.B;
        break;
      case TokenKind::Plus:
      case TokenKind::Minus:
        current = Turn(current, count, t.Kind == TokenKind::Plus);
        if (current < 0) return false;
        count = 0;
        break;
      case TokenKind::Open:
        open.push_back({walk.Value, current, std::min(t.A + 1, end)});
        count = 0;
        break;
      case TokenKind::Close:
        if (open.empty()) {
          pos = end;
        } else {
          walk.Value = open.back().Value, current = open.back().Id, pos = open.back().Resume;
          open.pop_back();
          count = 0;
        }
        break;
    }
  }
  walk.ExitId = current;
  return true;
}

const AxisEffect* ExpansionSummaries::Lookup(std::uint64_t key) const {
  if (keys_.empty()) return nullptr;
  const std::size_t mask = keys_.size() - 1;
  for (std::size_t i = Mix(key) & mask;; i = (i + 1) & mask) {
    if (keys_[i] == key) return slots_[i];
    if (keys_[i] == 0) return nullptr;
  }
}

const AxisEffect* ExpansionSummaries::Insert(std::uint64_t key, const AxisEffect& effect) {
  if (2 * (size_ + 1) > keys_.size()) Grow();
  if ((size_ >> BlockBits) >= blocks_.size()) blocks_.push_back(std::make_unique<AxisEffect[]>(std::size_t(1) << BlockBits));
  AxisEffect* stored = &blocks_[size_ >> BlockBits][size_ & ((std::size_t(1) << BlockBits) - 1)];
  *stored = effect;
  ++size_;
  const std::size_t mask = keys_.size() - 1;
  std::size_t i = Mix(key) & mask;
  while (keys_[i] != 0) i = (i + 1) & mask;
  keys_[i] = key;
  slots_[i] = stored;
  return stored;
}

void ExpansionSummaries::Grow() {
  std::vector<std::uint64_t> keys(std::max<std::size_t>(1024, 2 * keys_.size()), 0);
  std::vector<const AxisEffect*> slots(keys.size(), nullptr);
  const std::size_t mask = keys.size() - 1;
  for (std::size_t j = 0; j < keys_.size(); ++j) {
    if (keys_[j] == 0) continue;
    std::size_t i = Mix(keys_[j]) & mask;
    while (keys[i] != 0) i = (i + 1) & mask;
    keys[i] = keys_[j];
    slots[i] = slots_[j];
  }
  keys_ = std::move(keys);
  slots_ = std::move(slots);
}

}  // namespace engine
