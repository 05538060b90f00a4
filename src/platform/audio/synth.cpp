/*
 * Produces raw sound and shapes its level, one sample at a time or over a whole clip. Noise,
 * filters, oscillator and windowed limiter carry state from call to call, so their output depends
 * on call order, while the envelope functions depend on their arguments alone. Peak limiting
 * exists in two forms: one stores a gain for each float sample, the other slides a window over
 * 16-bit samples and holds only the look-ahead. The looped windowed form goes round the clip three
 * times: to settle the gain at the seam, to measure the loudest result, and to write.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marksman::platform::synth {

// The state must stay nonzero, because xorshift maps zero to zero. The constructor replaces a zero
// seed, and these steps never turn a nonzero state into zero.
float NoiseSource::Next() {
  std::uint32_t x = state_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state_ = x;
  return static_cast<float>(x) * (2.0f / 4294967295.0f) - 1.0f;
}

namespace {

struct Shape {
  float cosw, alpha;
};

// The clamp keeps w between 0 and pi, so the sine and alpha stay positive and the callers' a0
// stays above 1. At 44100 Hz the highest cutoff is 19845 Hz. The floor on q avoids a division by
// zero.
Shape ShapeFor(float hz, float q, float sampleRate) {
  hz = std::clamp(hz, 10.0f, 0.45f * sampleRate);
  q = std::max(q, 0.05f);
  const float w = 2.0f * std::numbers::pi_v<float> * hz / sampleRate;
  return {std::cos(w), std::sin(w) / (2.0f * q)};
}

}  // namespace

// All coefficients are divided by a0 here, so Process needs no division. For a constant input the
// gain is (b0 + b1 + b2) / (1 + a1 + a2) = 1.
Biquad Biquad::LowPass(float hz, float q, float sampleRate) {
  const Shape s = ShapeFor(hz, q, sampleRate);
  const float a0 = 1.0f + s.alpha;
  Biquad f;
  f.b0_ = (1.0f - s.cosw) / 2.0f / a0;
  f.b1_ = (1.0f - s.cosw) / a0;
  f.b2_ = f.b0_;
  f.a1_ = -2.0f * s.cosw / a0;
  f.a2_ = (1.0f - s.alpha) / a0;
  return f;
}

// The b coefficients sum to zero, so a constant input settles to silence.
Biquad Biquad::HighPass(float hz, float q, float sampleRate) {
  const Shape s = ShapeFor(hz, q, sampleRate);
  const float a0 = 1.0f + s.alpha;
  Biquad f;
  f.b0_ = (1.0f + s.cosw) / 2.0f / a0;
  f.b1_ = -(1.0f + s.cosw) / a0;
  f.b2_ = f.b0_;
  f.a1_ = -2.0f * s.cosw / a0;
  f.a2_ = (1.0f - s.alpha) / a0;
  return f;
}

Biquad Biquad::BandPass(float hz, float q, float sampleRate) {
  const Shape s = ShapeFor(hz, q, sampleRate);
  const float a0 = 1.0f + s.alpha;
  Biquad f;
  f.b0_ = s.alpha / a0;
  f.b1_ = 0.0f;
  f.b2_ = -s.alpha / a0;
  f.a1_ = -2.0f * s.cosw / a0;
  f.a2_ = (1.0f - s.alpha) / a0;
  return f;
}

// z1_ and z2_ are deliberately not copied: taking the other filter's history would make the output
// jump in the middle of a sweep.
void Biquad::Retune(const Biquad& shape) {
  b0_ = shape.b0_;
  b1_ = shape.b1_;
  b2_ = shape.b2_;
  a1_ = shape.a1_;
  a2_ = shape.a2_;
}

float Decay(float t, float tau) { return t < 0.0f ? 0.0f : std::exp(-t / tau); }

// With start 0.1 and attack 0.02, t = 0.11 gives 0.5. A zero attack never reaches the division and
// starts at 1.
float Hit(float t, float start, float attack, float tau) {
  const float u = t - start;
  if (u < 0.0f) return 0.0f;
  if (u < attack) return u / attack;
  return std::exp(-(u - attack) / tau);
}

// Twelve notes double the frequency, so 81 gives 880 Hz; fractional notes fall between the
// semitones.
float NoteHz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }

void Normalize(std::vector<float>& samples, float peak) {
  float loudest = 0.0f;
  for (float s : samples) loudest = std::max(loudest, std::abs(s));
  if (loudest <= 1e-9f) return;
  const float k = peak / loudest;
  for (float& s : samples) s *= k;
}

// Dividing by tanh(drive) keeps an input of 1 at 1, while quieter samples are raised.
void SoftClip(std::vector<float>& samples, float drive) {
  const float norm = 1.0f / std::tanh(drive);
  for (float& s : samples) s = std::tanh(s * drive) * norm;
}

void Limit(std::vector<float>& samples, float sampleRate, float ceiling, float attack, float release, bool loop) {
  const std::size_t n = samples.size();
  if (n == 0 || ceiling <= 0.0f) return;
  std::vector<float> gain(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float a = std::abs(samples[i]);
    gain[i] = a > ceiling ? ceiling / a : 1.0f;
  }
  // Backwards: the gain may rise by at most `step` a sample going back from a
  // peak, so going forwards it is already down when the peak comes.
  const float step = 1.0f / std::max(1.0f, attack * sampleRate);
  // A loop needs a second round: the first crosses the seam with gain[0] before later peaks have
  // lowered it.
  const std::size_t rounds = loop ? 2 : 1;
  for (std::size_t r = 0; r < rounds; ++r) {
    if (loop) gain[n - 1] = std::min(gain[n - 1], gain[0] + step);
    for (std::size_t k = n - 1; k > 0; --k) gain[k - 1] = std::min(gain[k - 1], gain[k] + step);
  }
  // Forwards: back up towards 1 with the release's time constant, never above
  // what the backward pass allows.
  const float back = 1.0f - std::exp(-1.0f / std::max(1.0f, release * sampleRate));
  for (std::size_t r = 0; r < rounds; ++r) {
    for (std::size_t i = 0; i < n; ++i) {
      // Without a loop the first sample has no predecessor and keeps its backward-pass gain.
      if (i == 0 && !loop) continue;
      const float before = gain[i == 0 ? n - 1 : i - 1];
      gain[i] = std::min(gain[i], before + (1.0f - before) * back);
    }
  }
  for (std::size_t i = 0; i < n; ++i) samples[i] *= gain[i];
}

void LimitLooped(std::vector<std::int16_t>& samples, float sampleRate, float ceiling, float attack, float release,
                 float peak) {
  const std::size_t n = samples.size();
  if (n == 0 || ceiling <= 0.0f) return;
  // The look-ahead runs round the loop's end into its start, read from a copy
  // taken before any sample is written over.
  const std::vector<std::int16_t> start(samples.begin(),
                                        samples.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                              StreamLimiter(sampleRate, ceiling, attack, release, 1.0f).latency(), n)));
  // One run through the loop from `gain`, calling each(i, limiter) as sample i leaves.
  auto run = [&](float gain, auto&& each) {
    StreamLimiter limiter(sampleRate, ceiling, attack, release, gain);
    // The extra latency() pushes flush out the last samples. The modulo repeats the start when the
    // loop is shorter than the window.
    for (std::size_t j = 0; j < n + limiter.latency(); ++j) {
      if (limiter.Push(j < n ? samples[j] : start[(j - n) % start.size()])) each(j - limiter.latency(), limiter);
    }
    return limiter.gain();
  };
  // Where the gain stands as the loop comes round to its start: one run
  // through from the last sample's look-ahead gain, as Limit's first round.
  const float entry = run(StreamLimiter::SeamGain(sampleRate, ceiling, attack, samples[n - 1], start),
                          [](std::size_t, const StreamLimiter&) {});
  // From there twice more: once for the loudest limited sample, once to write.
  float loudest = 0.0f;
  run(entry, [&](std::size_t i, const StreamLimiter& l) {
    loudest = std::max(loudest, std::abs(static_cast<float>(samples[i])) * l.gain());
  });
  if (loudest <= 0.0f) return;
  const float scale = std::clamp(peak, 0.0f, 1.0f) * 32767.0f / loudest;
  // Writing in place works because sample i is written only after it was pushed, and later pushes
  // read further ahead.
  run(entry, [&](std::size_t i, const StreamLimiter& l) {
    const float v = static_cast<float>(l.delayed()) * l.gain() * scale;
    samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -32767.0f, 32767.0f)));
  });
}

// The delay line holds the leaving sample plus the window after it. The ring needs one entry more,
// since Push adds the new entry before dropping the expired one.
StreamLimiter::StreamLimiter(float sampleRate, float ceiling, float attack, float release, float startGain)
    : ceiling_(ceiling), gain_(startGain) {
  const float ramp = std::max(1.0f, attack * sampleRate);
  step_ = 1.0f / ramp;
  window_ = static_cast<std::size_t>(std::ceil(ramp));
  back_ = 1.0f - std::exp(-1.0f / std::max(1.0f, release * sampleRate));
  delay_.resize(window_ + 1);
  ring_.resize(window_ + 2);
}

double StreamLimiter::Own(std::int16_t s) const {
  const float a = std::abs(static_cast<float>(s)) / 32767.0f;
  return a > ceiling_ ? ceiling_ / a : 1.0;
}

bool StreamLimiter::Push(std::int16_t sample) {
  const std::size_t j = pushed_++;
  delay_[j % delay_.size()] = sample;
  // Adding j * step_ lets entries be compared whichever sample is leaving. An older entry with an
  // equal or higher value can never be the minimum again, so it is dropped and the ring's values
  // rise from head to tail.
  const double v = Own(sample) + static_cast<double>(j) * step_;
  while (count_ > 0 && ring_[(head_ + count_ - 1) % ring_.size()].value >= v) --count_;
  ring_[(head_ + count_) % ring_.size()] = {j, v};
  ++count_;
  if (j < window_) return false;
  const std::size_t i = j - window_;
  // The entry just added has index j, past i, so the ring cannot run empty here.
  while (ring_[head_].index < i) {
    head_ = (head_ + 1) % ring_.size();
    --count_;
  }
  // With ceiling 0.5 and step 0.25, a full-scale sample at index 10 stores 0.5 + 2.5 = 3. Sample 9
  // may then have 3 - 2.25 = 0.75, and sample 10 gets 0.5.
  const auto allowed = static_cast<float>(std::min(1.0, ring_[head_].value - static_cast<double>(i) * step_));
  gain_ = std::min(allowed, gain_ + (1.0f - gain_) * back_);
  leaving_ = i;
  return true;
}

float StreamLimiter::SeamGain(float sampleRate, float ceiling, float attack, std::int16_t last,
                              std::span<const std::int16_t> start) {
  // Only the ceiling, step and window are used, so the release and start gain passed here have no
  // effect.
  const StreamLimiter l(sampleRate, ceiling, attack, 0.0f, 1.0f);
  double least = l.Own(last);
  for (std::size_t d = 1; d <= l.window_ && !start.empty(); ++d) {
    least = std::min(least, l.Own(start[(d - 1) % start.size()]) + static_cast<double>(d) * l.step_);
  }
  return static_cast<float>(std::min(1.0, least));
}

// Capping each fade at half the clip keeps the two from overlapping. A fade of zero samples skips
// its loop, and so the division.
void FadeEdges(std::vector<float>& samples, float sampleRate, float fadeIn, float fadeOut) {
  const std::size_t half = samples.size() / 2;
  const std::size_t in = std::min(half, static_cast<std::size_t>(fadeIn * sampleRate));
  const std::size_t out = std::min(half, static_cast<std::size_t>(fadeOut * sampleRate));
  for (std::size_t i = 0; i < in; ++i) samples[i] *= static_cast<float>(i) / static_cast<float>(in);
  for (std::size_t i = 0; i < out; ++i) samples[samples.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

Oscillator::Oscillator(float hz, float sampleRate) {
  const float w = 2.0f * std::numbers::pi_v<float> * hz / sampleRate;
  c_ = std::cos(w);
  s_ = std::sin(w);
}

// Returns y before rotating, so the first sample is 0. The new x waits in a local because y still
// needs the old one.
float Oscillator::Next() {
  const float out = y_;
  const float x = x_ * c_ - y_ * s_;
  y_ = x_ * s_ + y_ * c_;
  x_ = x;
  // Rounding slowly changes the length of the rotating vector; put it back now and then.
  if (++steps_ == 256) {
    steps_ = 0;
    const float len = std::sqrt(x_ * x_ + y_ * y_);
    x_ /= len;
    y_ /= len;
  }
  return out;
}

}  // namespace marksman::platform::synth
