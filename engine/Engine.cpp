/*
 * Builds the shared engine on the first call and returns that same one afterwards.
 */
#include "engine/Engine.h"

namespace engine {

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

}  // namespace engine
