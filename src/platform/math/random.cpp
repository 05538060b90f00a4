/*
 * Draws floats and integers from one 64-bit engine. Draws from the same Random advance shared
 * state, so a repeatable run needs the same order of calls as well as the same seed.
 */
#include "platform/math/random.h"

#include <algorithm>

#include "platform/core/engine.h"

namespace marksman::platform {

float Random::Value() {
  // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 reaches 1.
  auto bits = static_cast<std::uint32_t>(engine_() >> 40);
  return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1u);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

int Random::Range(int min, int max) {
  // An empty range returns without drawing, so the sequence does not advance.
  if (max <= min) return min;
  std::uniform_int_distribution<int> dist(min, max - 1);
  return dist(engine_);
}

Random& Random::Global() {
  if (Engine* engine = Engine::TryCurrent()) return engine->random();
  static Random fallback(1);
  return fallback;
}

}  // namespace marksman::platform
