// A seedable uniform random source. The engine owns one, seeded from --seed,
// so a headless run with the same inputs and seed plays out the same way.
#pragma once

#include <cstdint>
#include <random>

namespace marksman::platform {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
  void Seed(std::uint64_t seed) { engine_.seed(seed); }

  /// Uniform in [0, 1].
  float Value();
  /// Uniform in [min, max] (either order).
  float Range(float min, float max);
  /// Uniform integer in [min, max); returns min when max <= min.
  int Range(int min, int max);

  /// The engine's source, or a process-wide one when no engine runs (tools, tests).
  static Random& Global();

 private:
  std::mt19937_64 engine_;
};

}  // namespace marksman::platform
