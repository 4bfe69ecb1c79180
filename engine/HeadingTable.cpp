#include "engine/HeadingTable.h"

#include <new>

#include "engine/TurtleMath.h"

namespace engine {

std::int32_t HeadingTable::Intern(double heading, bool mayAdd) {
  const auto found = index_.find(Bits(heading));
  if (found != index_.end()) return found->second;
  if (!mayAdd) return NoId;
  if ((size_ >> BlockBits) >= blocks_.size()) {
    if (blocks_.size() == MaxBlocks) throw std::bad_alloc();
    blocks_.push_back(std::make_unique<Entry[]>(std::size_t(1) << BlockBits));
  }
  const auto id = std::int32_t(size_);
  At(id) = {TurtleSin(heading), TurtleCos(heading), heading, UnknownId, UnknownId};
  index_.emplace(Bits(heading), id);
  ++size_;
  return id;
}

std::int32_t HeadingTable::Turn(std::int32_t id, std::uint32_t count, bool plus, double turnAngle, bool mayAdd) {
  std::int32_t& cached = plus ? At(id).Plus : At(id).Minus;
  if (count == 0 && cached != UnknownId) return cached;
  const long double k = count == 0 ? 1 : static_cast<std::int32_t>(count);
  const long double turn = k * turnAngle;
  const double stored = static_cast<double>(plus ? Value(id) + turn : Value(id) - turn);
  const std::int32_t next = std::isinf(stored) ? OverflowId : Intern(stored, mayAdd);
  if (count == 0 && mayAdd && next != NoId) cached = next;  // entries never move
  return next;
}

}  // namespace engine
