#include "engine/FastMemo.h"

namespace engine {

void Pack(const std::vector<std::uint32_t>& raw, std::vector<std::uint32_t>& packed) {
  std::uint32_t pops = 0, pushes = 0;
  auto emit = [&](std::uint32_t step, bool draw) {
    while (pops > 3) {
      packed.push_back(3u << PackedPopShift);
      pops -= 3;
    }
    while (pushes > 3) {
      packed.push_back(pops << PackedPopShift | 3u << PackedPushShift);
      pops = 0;
      pushes -= 3;
    }
    packed.push_back(step | (draw ? PackedDraw : 0) | pops << PackedPopShift | pushes << PackedPushShift);
    pops = pushes = 0;
  };
  for (const std::uint32_t op : raw) {
    switch (op & 3) {
      case OpDraw:
      case OpMove:
        emit(op >> 2, (op & 3) == OpDraw);
        break;
      case OpPush:
        ++pushes;
        break;
      case OpPop:
        if (pushes > 0) --pushes;  // a group without moves changes nothing
        else ++pops;
        break;
    }
  }
  if (pops > 0 || pushes > 0) emit(0, false);
}

}  // namespace engine
