/*
 * Gives each distinct heading bit pattern an id and caches where turns lead, so a repeated turn
 * skips the arithmetic and the index lookup in Intern.
 */
#include "engine/HeadingTable.h"

#include "engine/TurtleMath.h"

namespace engine {

std::int32_t HeadingTable::Intern(double heading, bool mayAdd) {
  const auto found = index_.find(Bits(heading));
  if (found != index_.end()) return found->second;
  if (!mayAdd || Full()) return NoId;
  // With 4096 entries the shift gives 1, which equals the one block held, so id 4096 gets a second
  // block.
  if ((size_ >> BlockBits) >= blocks_.size()) {
    blocks_.push_back(std::make_unique<Entry[]>(std::size_t(1) << BlockBits));
  }
  const auto id = std::int32_t(size_);
  At(id) = {TurtleSin(heading), TurtleCos(heading), heading, UnknownId, UnknownId, 0, 0, UnknownId, UnknownId};
  index_.emplace(Bits(heading), id);
  ++size_;
  return id;
}

std::int32_t HeadingTable::Turn(std::int32_t id, std::uint32_t count, bool plus, double turnAngle, bool mayAdd) {
  Entry& e = At(id);  // entries never move, even when Intern adds a block
  std::int32_t& cached = count == 0 ? (plus ? e.Plus : e.Minus) : (plus ? e.CountedPlus : e.CountedMinus);
  std::uint32_t& cachedCount = plus ? e.CountPlus : e.CountMinus;
  if (cached != UnknownId && (count == 0 || cachedCount == count)) return cached;
  // The signed cast makes a count of 4294967295 act as -1, turning the other way.
  const long double k = count == 0 ? 1 : static_cast<std::int32_t>(count);
  const long double turn = k * turnAngle;
  const double stored = static_cast<double>(plus ? e.Value + turn : e.Value - turn);
  const std::int32_t next = std::isinf(stored) ? OverflowId : Intern(stored, mayAdd);
  // Only a walk that may add writes: walks on other threads then hold the lock.
  if (mayAdd && next != NoId) {
    // OverflowId is cached like an id, but NoId is not, so a later call tries Intern again.
    cached = next;
    if (count != 0) cachedCount = count;
  }
  return next;
}

}  // namespace engine
