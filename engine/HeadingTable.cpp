#include "engine/HeadingTable.h"

#include "engine/TurtleMath.h"

namespace engine {

std::int32_t HeadingTable::Intern(double heading, bool mayAdd) {
  const auto found = index_.find(Bits(heading));
  if (found != index_.end()) return found->second;
  if (!mayAdd || value_.size() >= MaxHeadings) return NoId;
  const auto id = std::int32_t(value_.size());
  value_.push_back(heading);
  sin_.push_back(TurtleSin(heading));
  cos_.push_back(TurtleCos(heading));
  plus_.push_back(UnknownId);
  minus_.push_back(UnknownId);
  index_.emplace(Bits(heading), id);
  return id;
}

std::int32_t HeadingTable::Turn(std::int32_t id, std::uint32_t count, bool plus, double turnAngle, bool mayAdd) {
  std::vector<std::int32_t>& cache = plus ? plus_ : minus_;
  if (count == 0 && cache[std::size_t(id)] != UnknownId) return cache[std::size_t(id)];
  const long double k = count == 0 ? 1 : static_cast<std::int32_t>(count);
  const long double turn = k * turnAngle;
  const double stored = static_cast<double>(plus ? Value(id) + turn : Value(id) - turn);
  const std::int32_t next = std::isinf(stored) ? OverflowId : Intern(stored, mayAdd);
  if (count == 0 && mayAdd && next != NoId) cache[std::size_t(id)] = next;
  return next;
}

}  // namespace engine
