/*
 * Both entries pass their arguments unchanged to FastTurtle::Run; RunTurtle calls RunTurtleCounted
 * and drops the counts, so measuring and drawing behave alike through either.
 */
#include "engine/Turtle.h"

#include "engine/FastTurtle.h"

namespace engine {

PassCounts RunTurtleCounted(Engine& engine, DrawTarget& target, std::int32_t depth, std::string_view text,
                            bool measureOnly) {
  return FastTurtle::Run(engine, target, depth, text, measureOnly);
}

void RunTurtle(Engine& engine, DrawTarget& target, std::int32_t depth, std::string_view text, bool measureOnly) {
  RunTurtleCounted(engine, target, depth, text, measureOnly);
}

}  // namespace engine
