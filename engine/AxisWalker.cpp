/*
 * Follows one coordinate through an expansion to where it ends, without making every move if it
 * can. Find and Effect give an expansion's effect as a whole-number offset that holds for start
 * values of one binade and last bit; Compute builds it from the parts. Walk applies such an effect
 * where it holds, else looks up the end by the exact start value, else goes through the tape or
 * the parts, which call Walk again for the children.
 */
#include "engine/AxisWalker.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/FastMemo.h"

namespace engine {

namespace {

static_assert(HeadingTable::MaxHeadings <= AxisEffect::MaxIds);

// Parts one request may go through in all before it gives up; what it finished stays.
constexpr std::int64_t RequestBudget = std::int64_t(1) << 16;
// Expansions of up to so many moves that cross a binade replay their tape for
// the axis instead of looking up their parts. Bench row: "full Draw, depth 14, 1 thread".
constexpr std::uint64_t MaxTapeWalk = 128;

// Takes the effect where it holds from walk.Value: the walk then stands at its end.
bool Apply(const AxisEffect* e, AxisWalk& walk) {
  // On false the walk is untouched, and the caller may go on another way from the same value.
  Binade b;
  if (e == nullptr || !e->Usable() || !Binade::Of(walk.Value, b) || !b.Holds(*e)) return false;
  if (e->Draws()) {
    const double low = b.Min(e->DrawLo(), e->DrawHi()), high = b.Max(e->DrawLo(), e->DrawHi());
    walk.DrawMin = walk.Drew ? std::min(walk.DrawMin, low) : low;
    walk.DrawMax = walk.Drew ? std::max(walk.DrawMax, high) : high;
    walk.Drew = true;
  }
  // The offset counts units of the last place, so it is added to the mantissa: 1000 and offset -3
  // give 997.
  walk.Value = b.Value(b.Mantissa + e->Offset());
  walk.ExitId = e->ExitId();
  return true;
}

// Adds an expansion's end, walked from walk.Value, to the walk.
void Take(const AxisEnd& end, AxisWalk& walk) {
  if (end.Drew) {
    walk.DrawMin = walk.Drew ? std::min(walk.DrawMin, end.DrawMin) : end.DrawMin;
    walk.DrawMax = walk.Drew ? std::max(walk.DrawMax, end.DrawMax) : end.DrawMax;
    walk.Drew = true;
  }
  walk.Value = end.Value;
  walk.ExitId = end.ExitId;
}

// Expansions of fewer moves are walked again rather than looked up by their start.
constexpr std::uint64_t MinEndMoves = 8;

}  // namespace

// Answers from this walker's effects_, then from store_, and computes only when both fail. The
// answer is copied into held, so that whatever effects_ holds later does not change it under the
// caller.
const AxisEffect* AxisWalker::Find(std::size_t slot, int letter, std::int32_t depth, std::int32_t id, Axis axis,
                                   std::uint32_t code, unsigned bit, AxisEffect& held) {
  if (off_) return nullptr;
  const std::uint64_t key = EffectIndex::Key(slot, id, axis, code, bit);
  if (const AxisEffect* known = effects_.Find(key)) {
    ++hits_;
    held = *known;
    return &held;
  }
  // Most of what is computed must come back, or the effects only cost.
  if (computed_ >= 4096 && hits_ < computed_) {
    // With 4096 computed, 4095 hits end the use of effects and 4096 do not; walks then go by start
    // values, tapes and parts.
    off_ = true;
    return nullptr;
  }
  const AxisEffect* effect = store_.Known(key);  // most are there
  if (effect != nullptr) {
    ++hits_;
  } else {
    ++computed_;
    // Set once here and not in Effect, so that all nested computations of the request share it.
    budget_ = RequestBudget;
    effect = Effect(slot, letter, depth, id, axis, code, bit);
  }
  if (effect == nullptr) return nullptr;
  effects_.Put(key, *effect);
  held = *effect;
  return &held;
}

// Calls itself through Compute for children one depth lower. Each finished child is published
// before its parent, so a request that ran out of budget leaves the next one less to do.
const AxisEffect* AxisWalker::Effect(std::size_t slot, int letter, std::int32_t depth, std::int32_t id, Axis axis,
                                     std::uint32_t code, unsigned bit) {
  const std::uint64_t key = EffectIndex::Key(slot, id, axis, code, bit);
  if (const AxisEffect* known = store_.Known(key)) return known;
  AxisEffect effect;
  if (!Compute(letter, depth, id, axis, code, bit, effect)) return nullptr;
  return store_.Publish(key, effect);
}

bool AxisWalker::Compute(int letter, std::int32_t depth, std::int32_t id, Axis axis, std::uint32_t code, unsigned bit,
                         AxisEffect& effect) {
  constexpr std::int64_t Escaped = AxisEffect::Escaped;
  PartList list;
  if (!store_.PartsUnderLock(letter, depth, id, list)) return false;
  budget_ -= std::int64_t(list.Length) + 1;
  if (budget_ < 0) return false;
  // The table runs from the top down: with Depth() 14, moves directly in an expansion of depth 14
  // take entry 1, those at depth 3 entry 12.
  const long double step = memo_.StepTable()[std::size_t(memo_.Depth() - depth + 1)];
  const HeadingTable& headings = memo_.Headings();
  const Part* parts = store_.PartData();
  // Nested calls share offsets_; each remembers the height it found and cuts back to it, also when
  // it breaks off with groups open.
  const std::size_t base = offsets_.size();
  std::int64_t offset = 0, lo = 0, hi = 0, drawLo = Escaped, drawHi = -Escaped;
  effect = AxisEffect{};
  bool whole = true;  // false: it cannot be had now
  for (std::uint32_t i = list.Offset; i < list.Offset + list.Length && whole; ++i) {
    const Part part = parts[i];
    // Rounding ties go to the even neighbour, so the last bit where the part starts matters. Only
    // parity counts: bit 1 and offset 3 give 0, and the unsigned sum keeps this right for negative
    // offsets, as bit 1 and offset -1 also give 0.
    const unsigned last = unsigned(bit + std::uint64_t(offset)) & 1;
    switch (part.Kind) {
      case ExpansionSummaries::PartChild: {
        const AxisEffect* c =
            Effect(memo_.Slot(part.Letter, depth - 1), part.Letter, depth - 1, part.Id, axis, code, last);
        if (c == nullptr) whole = false;
        else if (!c->Usable()) return Unusable(base);  // the child leaves the binade from anywhere in it, so this does too
        else {
          lo = std::min(lo, offset + c->Lo()), hi = std::max(hi, offset + c->Hi());
          if (c->Draws())
            drawLo = std::min(drawLo, offset + c->DrawLo()), drawHi = std::max(drawHi, offset + c->DrawHi());
          offset += c->Offset();
        }
        break;
      }
      case ExpansionSummaries::PartMove: {
        const long double d = step * (axis == Axis::X ? headings.Sin(part.Id) : headings.Cos(part.Id));
        std::int64_t increment;
        if (!StepIncrement(d, code, last, increment)) return Unusable(base);
        // Both ends of a drawn move count, hence the same line before and after the step: from 4
        // by -6 the range becomes -2 to 4.
        if (part.Draw) drawLo = std::min(drawLo, offset), drawHi = std::max(drawHi, offset);
        offset += increment;
        if (part.Draw) drawLo = std::min(drawLo, offset), drawHi = std::max(drawHi, offset);
        lo = std::min(lo, offset), hi = std::max(hi, offset);
        break;
      }
      case ExpansionSummaries::PartPush: offsets_.push_back(offset); break;
      case ExpansionSummaries::PartPop:
        offset = offsets_.back();
        offsets_.pop_back();
        break;
    }
    // The drawn range lies within lo and hi, so past this check a drawLo of Escaped can only mean
    // that nothing was drawn.
    if (lo <= -Escaped || hi >= Escaped) return Unusable(base);
  }
  offsets_.resize(base);
  if (!whole) return false;
  effect = AxisEffect(offset, lo, hi, drawLo, drawHi, list.ExitId);
  return true;
}

std::uint64_t AxisWalker::EndKey(int letter, std::int32_t depth, std::int32_t id, Axis axis) const {
  return memo_.ExpansionKey(letter, depth, id) << 1 | std::uint64_t(axis);
}

bool AxisWalker::Known(int letter, std::int32_t depth, std::int32_t id, Axis axis, AxisWalk& walk) const {
  AxisEnd end;
  if (!ends_.Find(EndKey(letter, depth, id, axis), walk.Value, end)) return false;
  Take(end, walk);
  return true;
}

// Tries the cheapest way first. On false the walk may stand part way through the expansion, so the
// caller cannot use it further.
bool AxisWalker::Walk(int letter, std::int32_t depth, std::int32_t id, Axis axis, const AxisEffect* effect,
                      AxisWalk& walk, StopCheck& stop) {
  if (Apply(effect, walk)) return true;
  if (memo_.ExpansionMoves(memo_.Slot(letter, depth)) < MinEndMoves)
    return WalkWhole(letter, depth, id, axis, walk, stop);
  const std::uint64_t key = EndKey(letter, depth, id, axis);
  AxisEnd end;
  if (!ends_.Find(key, walk.Value, end)) {
    // A separate walk starts with nothing drawn, so the stored end holds this expansion's range
    // alone and not what the caller drew before it.
    AxisWalk own{walk.Value};
    if (!WalkWhole(letter, depth, id, axis, own, stop)) return false;
    end = {own.Value, own.DrawMin, own.DrawMax, own.ExitId, own.Drew};
    ends_.Put(key, walk.Value, end, std::uint16_t(depth));
  }
  Take(end, walk);
  return true;
}

bool AxisWalker::WalkWhole(int letter, std::int32_t depth, std::int32_t id, Axis axis, AxisWalk& walk,
                           StopCheck& stop) {
  const std::size_t slot = memo_.Slot(letter, depth);
  // Small expansions replay their tape; larger ones look at their parts.
  if (memo_.ExpansionMoves(slot) <= MaxTapeWalk && memo_.Tapeable(slot)) {
    const std::int32_t tape = TapeOf(letter, depth, id);
    if (tape >= 0) return WalkTape(memo_.Tapes()[std::size_t(tape)], axis, walk);
  }
  PartList list;
  return PartsOf(letter, depth, id, list) && WalkParts(list, depth, axis, walk, stop);
}

void AxisWalker::PrefetchChildren(const PartList& list, std::int32_t depth, Axis axis, double value) const {
  Binade b;
  if (off_ || !Binade::Of(value, b)) return;
  const Part* parts = store_.PartData();
  for (std::uint32_t i = list.Offset; i < list.Offset + list.Length; ++i) {
    const Part& part = parts[i];
    if (part.Kind != ExpansionSummaries::PartChild) continue;
    const std::size_t child = memo_.Slot(part.Letter, depth - 1);
    if (memo_.ExpansionMoves(child) < ExpansionSummaries::MinMoves) continue;
    // The last bit at each child depends on the parts before it, so both are fetched. The binade
    // is guessed to stay that of the start; a wrong guess only costs the fetch.
    for (const unsigned bit : {0u, 1u}) {
      const std::uint64_t key = EffectIndex::Key(child, part.Id, axis, b.Code, bit);
      effects_.Prefetch(key);
      store_.Prefetch(key);
    }
  }
}

bool AxisWalker::WalkParts(const PartList& list, std::int32_t depth, Axis axis, AxisWalk& walk, StopCheck& stop) {
  PrefetchChildren(list, depth, axis, walk.Value);
  const long double step = memo_.StepTable()[std::size_t(memo_.Depth() - depth + 1)];
  const HeadingTable& headings = memo_.Headings();
  const Part* parts = store_.PartData();
  const std::size_t base = groups_.size();
  for (std::uint32_t i = list.Offset; i < list.Offset + list.Length; ++i) {
    stop.Tick();
    const Part& part = parts[i];
    switch (part.Kind) {
      case ExpansionSummaries::PartChild: {
        const std::size_t child = memo_.Slot(part.Letter, depth - 1);
        const AxisEffect* effect = nullptr;
        AxisEffect held;
        Binade b;
        if (memo_.ExpansionMoves(child) >= ExpansionSummaries::MinMoves && Binade::Of(walk.Value, b))
          effect = Find(child, part.Letter, depth - 1, part.Id, axis, b.Code, b.LastBit(), held);
        if (!Walk(part.Letter, depth - 1, part.Id, axis, effect, walk, stop)) {
          groups_.resize(base);
          return false;
        }
        break;
      }
      case ExpansionSummaries::PartMove: {
        // The sum is formed in long double and rounded to double after each move, as AddStep does;
        // carrying the extended value on would give other ends.
        const double next =
            static_cast<double>(walk.Value + step * (axis == Axis::X ? headings.Sin(part.Id) : headings.Cos(part.Id)));
        // Written as a negation so that NaN fails as well as infinity.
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
      case ExpansionSummaries::PartPush: groups_.push_back(walk.Value); break;
      case ExpansionSummaries::PartPop:
        walk.Value = groups_.back();
        groups_.pop_back();
        break;
    }
  }
  walk.ExitId = list.ExitId;
  return true;
}

namespace {

// value + step in extended precision, stored as a double, in place: the next
// move adds to the double where the x87 unit stored it, one store and load a
// move where a sum handed to SSE registers and back takes three.
void AddStep(double& value, const long double& step) {
  // fldt loads the step, faddl adds the double, fstpl stores the rounded sum and pops, so the x87
  // stack ends as it began.
  __asm__("fldt %1\n\tfaddl %0\n\tfstpl %0" : "+m"(value) : "m"(step) : "st");
}

}  // namespace

// Bench row: "full Draw, depth 14, 1 thread" (most of the moves a one-axis walk makes).
bool AxisWalker::WalkTape(const Tape& tape, Axis axis, AxisWalk& walk) {
  const std::uint32_t* op = memo_.PackedOps().data() + tape.PackedOffset;
  const std::uint32_t* const end = op + tape.PackedLength;
  const Step* steps = memo_.Steps().data();
  // Every op writes three places above top whether it opens groups or not, so the stack needs room
  // past the deepest one.
  if (stack_.size() < MaxTapeOps + 8) stack_.resize(MaxTapeOps + 8);
  double* top = stack_.data();
  double value = walk.Value;  // the top of the stack, kept out of it while no group ends
  *top = value;
  double low = walk.Drew ? walk.DrawMin : DBL_MAX, high = walk.Drew ? walk.DrawMax : -DBL_MAX;
  bool finite = true;
  for (; op != end; ++op) {
    const std::uint32_t code = *op;
    // An op closes groups before it opens new ones. With 5, 7, 9 stacked, two pops go back to 5;
    // one push then keeps that 5 below and the step works on a copy, so a step of 2 leaves 5, 7.
    const std::uint32_t pops = (code >> PackedPopShift) & 3;
    top -= pops;
    if (pops != 0) value = *top;
    const double from = value;
    top[1] = from;
    top[2] = from;
    top[3] = from;
    top += (code >> PackedPushShift) & 3;
    const Step& s = steps[code & PackedStepMask];
    AddStep(value, axis == Axis::X ? s.Dx : s.Dy);
    const double next = value;
    *top = next;
    if (code & PackedDraw) {
      low = std::min(low, std::min(from, next));
      high = std::max(high, std::max(from, next));
    } else {
      // A drawn move that overflows stays visible in low or high, which are tested after the loop;
      // an undrawn one has to be noted here.
      finite = finite && std::fabs(next) <= DBL_MAX;
    }
  }
  if (!finite || (tape.Segments > 0 && !(std::fabs(low) <= DBL_MAX && std::fabs(high) <= DBL_MAX))) return false;
  // Nothing is written to the walk before the tests pass. Without segments its drawn range stays
  // as it was.
  if (tape.Segments > 0) walk.DrawMin = low, walk.DrawMax = high, walk.Drew = true;
  walk.Value = value;
  walk.ExitId = tape.ExitId;
  return true;
}

// Failures are remembered too: while the entry stays, the store is not asked again for a list it
// could not give.
bool AxisWalker::PartsOf(int letter, std::int32_t depth, std::int32_t id, PartList& list) {
  const std::uint64_t key = memo_.ExpansionKey(letter, depth, id);
  if (const KnownList* known = lists_.Find(key)) {
    list = known->List;
    return known->Known;
  }
  const bool found = store_.Parts(letter, depth, id, list);
  lists_.Put(key, {list, found});
  return found;
}

// A negative answer, which means no tape, is kept as well.
std::int32_t AxisWalker::TapeOf(int letter, std::int32_t depth, std::int32_t id) {
  const std::uint64_t key = memo_.ExpansionKey(letter, depth, id);
  if (const std::int32_t* known = tapes_.Find(key)) return *known;
  const std::int32_t tape = store_.TapeFor(letter, depth, id);
  tapes_.Put(key, tape);
  return tape;
}

}  // namespace engine
