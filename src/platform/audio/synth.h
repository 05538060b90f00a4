// The small sound-making kit the game's clips are built with: seeded noise,
// second-order filters and a few envelope and level helpers. Everything is
// deterministic: the same seed makes the same samples on every machine.
#pragma once

#include <cstdint>
#include <vector>

namespace marksman::platform::synth {

/// White noise in -1..1 from a seeded xorshift generator.
class NoiseSource {
 public:
  explicit NoiseSource(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  float Next();
  /// Uniform in 0..1.
  float Uniform() { return 0.5f * (Next() + 1.0f); }
  /// Uniform in lo..hi.
  float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }

 private:
  std::uint32_t state_;
};

/// A second-order filter (the usual audio cookbook shapes), run one sample at a time.
class Biquad {
 public:
  /// `hz` is clamped below half the sample rate; `q` around 0.707 is flat, higher rings.
  static Biquad LowPass(float hz, float q, float sampleRate);
  static Biquad HighPass(float hz, float q, float sampleRate);
  /// Peak gain 1 at `hz`; the band narrows as `q` rises.
  static Biquad BandPass(float hz, float q, float sampleRate);

  float Process(float x) {
    const float y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }
  /// Takes another filter's shape and keeps this one's state, for sweeps.
  void Retune(const Biquad& shape);

 private:
  float b0_ = 1.0f, b1_ = 0.0f, b2_ = 0.0f, a1_ = 0.0f, a2_ = 0.0f;
  float z1_ = 0.0f, z2_ = 0.0f;
};

/// exp(-t / tau): 1 at t = 0, about 0.37 after tau seconds.
float Decay(float t, float tau);
/// 0 before `start`, rising linearly over `attack` seconds, then decaying with `tau`.
float Hit(float t, float start, float attack, float tau);
/// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz).
float NoteHz(float note);

/// Scales so that the loudest sample is `peak` (0..1); silence stays silence.
void Normalize(std::vector<float>& samples, float peak);
/// Gentle saturation: rounds off peaks the way a loud real sound does. `drive` >= 1.
void SoftClip(std::vector<float>& samples, float drive);
/// A look-ahead peak limiter: the gain falls over `attack` seconds before any
/// sample that would pass `ceiling` and comes back up with `release`, so no
/// sample ends above `ceiling` and nothing is distorted. With `loop` the clip
/// is treated as running round (its last sample before its first), so a
/// looping clip's gain matches at the seam.
void Limit(std::vector<float>& samples, float sampleRate, float ceiling, float attack, float release, bool loop);
/// Limit with `loop`, for a looping clip already kept as 16-bit samples
/// (32767 is full scale), in place: the same gains, worked out as the samples
/// go with a window of `attack` instead of a gain held for every sample, and
/// the result brought so that its loudest sample is `peak` (0..1).
void LimitLooped(std::vector<std::int16_t>& samples, float sampleRate, float ceiling, float attack, float release,
                 float peak);
/// Short fades at both ends (seconds) so a clip never starts or stops with a click.
void FadeEdges(std::vector<float>& samples, float sampleRate, float fadeIn, float fadeOut);

/// A sine oscillator stepped by rotation instead of calling sin for every sample.
class Oscillator {
 public:
  Oscillator(float hz, float sampleRate);
  float Next();

 private:
  float c_, s_, x_ = 1.0f, y_ = 0.0f;
  int steps_ = 0;
};

}  // namespace marksman::platform::synth
