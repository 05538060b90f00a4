// The small sound-making kit the game's clips are built with: seeded noise,
// second-order filters and a few envelope and level helpers. Everything is
// deterministic: the same seed makes the same samples on every machine.
#pragma once

#include <cstdint>
#include <span>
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
/// LimitLooped's gains worked out as the samples come, for a looping clip
/// made as it plays: each sample pushed leaves again, limited, once the
/// look-ahead (`attack` seconds) has seen the ones after it. Pushed round
/// the loop's end into its start again, it gives LimitLooped's samples, given
/// the gain the loop enters its first sample with and the factor that brings
/// its loudest sample to the peak (both found once, ahead, with the same
/// limiter: gain() and delayed()).
class StreamLimiter {
 public:
  StreamLimiter(float sampleRate, float ceiling, float attack, float release, float startGain);
  /// Takes the next sample; true when one leaves, its gain in gain() and its
  /// value as pushed in delayed().
  bool Push(std::int16_t sample);
  float gain() const { return gain_; }
  std::int16_t delayed() const { return delay_[leaving_ % delay_.size()]; }
  /// Samples pushed before the first leaves.
  std::size_t latency() const { return window_; }
  /// The gain LimitLooped gives a sample from its look-ahead alone, at the
  /// loop's last sample: `last` is it and `start` the loop's first samples
  /// (at least latency() of them).
  static float SeamGain(float sampleRate, float ceiling, float attack, std::int16_t last,
                        std::span<const std::int16_t> start);

 private:
  struct Entry {
    std::size_t index;
    double value;
  };
  double Own(std::int16_t s) const;

  float ceiling_;
  double step_;
  float back_;
  std::size_t window_;
  float gain_;
  std::vector<std::int16_t> delay_;
  std::vector<Entry> ring_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::size_t pushed_ = 0;
  std::size_t leaving_ = 0;
};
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
