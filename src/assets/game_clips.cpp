#include "assets/game_clips.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cmath>
#include <numbers>
#include <functional>
#include <string>

#include "platform/audio/synth.h"

namespace marksman {

using namespace platform;

namespace {

using namespace synth;
using Buffer = std::vector<float>;

constexpr float kRate = static_cast<float>(GameClips::kSampleRate);
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

Buffer Silence(float seconds) { return Buffer(static_cast<std::size_t>(seconds * kRate), 0.0f); }
float At(std::size_t i) { return static_cast<float>(i) / kRate; }
std::size_t Index(float seconds) { return static_cast<std::size_t>(std::max(0.0f, seconds) * kRate); }

AudioClipPtr Finish(std::string name, Buffer& b, float peak, float fadeOut = 0.03f) {
  FadeEdges(b, kRate, 0.0005f, fadeOut);
  Normalize(b, peak);
  return AudioClip::FromFloat(std::move(name), b, 1, GameClips::kSampleRate);
}

// A ringing partial: a decaying sine added into `b` from `start`.
void AddRing(Buffer& b, float start, float hz, float tau, float level) {
  Oscillator osc(hz, kRate);
  const std::size_t from = Index(start);
  const std::size_t to = std::min(b.size(), from + Index(tau * 7.0f));
  for (std::size_t i = from; i < to; ++i) b[i] += osc.Next() * level * Decay(At(i - from), tau);
}

// Copies of the first `span` seconds, later, quieter and darker each time:
// the shot coming back off the hills around the range.
void AddEchoes(Buffer& b, float span, std::initializer_list<std::array<float, 3>> echoes) {
  Buffer dry(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(b.size(), Index(span))));
  // The copied stretch fades out over its second half: cut off square, every
  // echo would end in a click.
  const std::size_t fadeFrom = dry.size() / 2;
  for (std::size_t i = fadeFrom; i < dry.size(); ++i) {
    const float u = static_cast<float>(i - fadeFrom) / static_cast<float>(dry.size() - fadeFrom);
    dry[i] *= 0.5f * (1.0f + std::cos(std::numbers::pi_v<float> * u));
  }
  for (const auto& [delay, gain, hz] : echoes) {
    Biquad lp = Biquad::LowPass(hz, 0.7f, kRate);
    const std::size_t from = Index(delay);
    for (std::size_t i = 0; i < dry.size() && from + i < b.size(); ++i) b[from + i] += lp.Process(dry[i]) * gain;
  }
}

// ---------------------------------------------------------------- weapons

struct ShotShape {
  float length;
  float crackHz, crackTau, crackLevel;
  float bodyFromHz, bodyToHz, bodyTau;
  float thumpHz, thumpTau;
  float tailTau, tailLevel;
  float drive;
  std::uint32_t seed;
};

AudioClipPtr Shot(std::string name, const ShotShape& s) {
  Buffer b = Silence(s.length);
  NoiseSource noise(s.seed);
  Biquad crack = Biquad::HighPass(s.crackHz, 0.7f, kRate);
  Biquad body = Biquad::LowPass(s.bodyFromHz, 0.9f, kRate);
  Biquad tail = Biquad::LowPass(650.0f, 0.7f, kRate);
  float phase = 0.0f;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = At(i);
    const float w = noise.Next();
    // The muzzle blast darkens fast as it spreads.
    if (i % 32 == 0) {
      body.Retune(Biquad::LowPass(s.bodyToHz + (s.bodyFromHz - s.bodyToHz) * Decay(t, 0.05f), 0.9f, kRate));
    }
    const float thumpHz = s.thumpHz * (1.0f + 0.9f * Decay(t, 0.018f));
    phase += kTwoPi * thumpHz / kRate;
    b[i] = crack.Process(w) * Hit(t, 0.0f, 0.0004f, s.crackTau) * s.crackLevel +
           body.Process(w) * Hit(t, 0.0f, 0.001f, s.bodyTau) * 1.3f +
           std::sin(phase) * Hit(t, 0.0f, 0.0015f, s.thumpTau) * 0.9f +
           tail.Process(noise.Next()) * Hit(t, 0.025f, 0.06f, s.tailTau) * s.tailLevel;
  }
  AddEchoes(b, 0.18f, {{0.17f, 0.30f, 1600.0f}, {0.43f, 0.17f, 1000.0f}, {0.78f, 0.08f, 600.0f}});
  SoftClip(b, s.drive);
  return Finish(std::move(name), b, 0.95f, 0.15f);
}

AudioClipPtr WeaponSwitch() {
  Buffer b = Silence(0.5f);
  NoiseSource noise(0x5717C4u);
  Biquad rustle = Biquad::BandPass(1100.0f, 0.8f, kRate);
  Biquad click = Biquad::BandPass(4200.0f, 4.0f, kRate);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = At(i);
    const float w = noise.Next();
    const float swell = t < 0.24f ? std::pow(std::sin(std::numbers::pi_v<float> * t / 0.24f), 2.0f) : 0.0f;
    b[i] = rustle.Process(w) * swell * 0.35f +
           click.Process(w) * (Hit(t, 0.06f, 0.0003f, 0.003f) + 1.4f * Hit(t, 0.30f, 0.0003f, 0.004f));
  }
  for (float hz : {2650.0f, 4120.0f, 5900.0f}) AddRing(b, 0.06f, hz, 0.018f, 0.12f);
  for (float hz : {2300.0f, 3780.0f, 6350.0f}) AddRing(b, 0.30f, hz, 0.022f, 0.16f);
  AddRing(b, 0.30f, 600.0f, 0.012f, 0.3f);  // the latch seating
  return Finish("weapon_switch", b, 0.8f);
}

// ---------------------------------------------------------------- props and menus

AudioClipPtr ButtonClick() {
  Buffer b = Silence(0.06f);
  NoiseSource noise(0xC11Cu);
  Biquad band = Biquad::BandPass(3200.0f, 2.0f, kRate);
  Oscillator tone(1800.0f, kRate);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = At(i);
    b[i] = band.Process(noise.Next()) * (Hit(t, 0.0f, 0.0003f, 0.004f) + 0.5f * Hit(t, 0.022f, 0.0003f, 0.003f)) +
           tone.Next() * Hit(t, 0.0f, 0.0005f, 0.008f) * 0.5f;
  }
  return Finish("button_click", b, 0.7f, 0.01f);
}

AudioClipPtr GlassBreak() {
  Buffer b = Silence(1.3f);
  NoiseSource noise(0x61A55u);
  Biquad impact = Biquad::HighPass(2500.0f, 0.7f, kRate);
  Biquad tinkle = Biquad::HighPass(5000.0f, 0.7f, kRate);
  Oscillator knock(420.0f, kRate);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = At(i);
    // The impact, the bottle's own knock, then a fizz of small pieces.
    const float grain = noise.Uniform() < 0.08f ? 1.0f : 0.2f;
    b[i] = impact.Process(noise.Next()) * Hit(t, 0.0f, 0.0005f, 0.03f) +
           knock.Next() * Hit(t, 0.0f, 0.001f, 0.02f) * 0.5f +
           tinkle.Process(noise.Next()) * grain * 0.25f * Decay(t, 0.22f);
  }
  // Shards: each rings at a few unrelated pitches, the way thin glass does,
  // most of them landing in the first quarter second.
  for (int k = 0; k < 48; ++k) {
    const float start = std::min(1.0f, 0.003f - 0.18f * std::log(1.0f - 0.999f * noise.Uniform()));
    const float hz = noise.Range(2200.0f, 7000.0f);
    const float tau = noise.Range(0.015f, 0.09f);
    const float level = noise.Range(0.2f, 1.0f) * Decay(start, 0.4f) * 0.25f;
    AddRing(b, start, hz, tau, level);
    AddRing(b, start, hz * 1.53f, tau * 0.7f, level * 0.6f);
    AddRing(b, start, hz * 2.31f, tau * 0.5f, level * 0.35f);
  }
  return Finish("glass_break", b, 0.9f, 0.1f);
}

// ---------------------------------------------------------------- hits heard at the gun
// Short, bright sounds that tell the player at once what the bullet met; they
// play beside the player, so they carry the 2-5 kHz a phone speaker gives well.

AudioClipPtr SteelRing() {
  Buffer b = Silence(0.9f);
  NoiseSource noise(0x57EE1u);
  Biquad clank = Biquad::BandPass(3500.0f, 1.5f, kRate);
  for (std::size_t i = 0; i < b.size(); ++i) {
    b[i] = clank.Process(noise.Next()) * Hit(At(i), 0.0f, 0.0002f, 0.006f) * 1.5f;
  }
  // A flat plate rings at unrelated partials; the high ones die first.
  const std::array<std::array<float, 3>, 6> partials = {{{920.0f, 0.32f, 0.5f},
                                                         {2180.0f, 0.22f, 0.45f},
                                                         {3390.0f, 0.16f, 0.4f},
                                                         {4870.0f, 0.10f, 0.3f},
                                                         {6420.0f, 0.06f, 0.22f},
                                                         {8150.0f, 0.035f, 0.15f}}};
  for (const auto& [hz, tau, level] : partials) {
    AddRing(b, 0.0f, hz, tau, level);
    AddRing(b, 0.0f, hz * 1.006f, tau, level * 0.5f);  // the slow beat of a plate that is not quite flat
  }
  return Finish("steel_ring", b, 0.9f, 0.1f);
}

AudioClipPtr WoodCrack() {
  Buffer b = Silence(0.45f);
  NoiseSource noise(0x3D0Du);
  Biquad snap = Biquad::BandPass(2400.0f, 1.2f, kRate);
  Biquad splinter = Biquad::HighPass(3000.0f, 0.7f, kRate);
  Oscillator knock(210.0f, kRate);
  Oscillator hollow(540.0f, kRate);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = At(i);
    b[i] = snap.Process(noise.Next()) * Hit(t, 0.0f, 0.0003f, 0.012f) * 2.0f +
           knock.Next() * Hit(t, 0.0f, 0.001f, 0.05f) * 0.7f + hollow.Next() * Hit(t, 0.0f, 0.001f, 0.03f) * 0.35f;
  }
  // The grain tearing: a few dry cracks close behind the first.
  for (int k = 0; k < 9; ++k) {
    const float start = 0.004f + noise.Range(0.0f, 0.12f);
    const float level = noise.Range(0.3f, 0.8f) * Decay(start, 0.08f);
    const std::size_t from = Index(start);
    for (std::size_t i = from; i < std::min(b.size(), from + Index(0.02f)); ++i) {
      b[i] += splinter.Process(noise.Next()) * Decay(At(i - from), 0.003f) * level;
    }
  }
  return Finish("wood_crack", b, 0.9f, 0.05f);
}

AudioClipPtr BodyThud() {
  Buffer b = Silence(0.35f);
  NoiseSource noise(0xB0D1u);
  Biquad flesh = Biquad::LowPass(700.0f, 0.7f, kRate);
  Biquad slap = Biquad::BandPass(2600.0f, 1.0f, kRate);
  float phase = 0.0f;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = At(i);
    phase += kTwoPi * 70.0f * (1.0f + 0.8f * Decay(t, 0.02f)) / kRate;
    // The low thump alone would vanish on a phone: the slap on top carries it.
    b[i] = std::sin(phase) * Hit(t, 0.0f, 0.002f, 0.07f) + flesh.Process(noise.Next()) * Hit(t, 0.0f, 0.001f, 0.04f) * 1.5f +
           slap.Process(noise.Next()) * Hit(t, 0.0f, 0.0003f, 0.008f) * 1.2f;
  }
  return Finish("body_thud", b, 0.9f, 0.05f);
}

AudioClipPtr Explosion() {
  Buffer b = Silence(3.0f);
  NoiseSource noise(0xB00Bu);
  Biquad rumble = Biquad::LowPass(1800.0f, 0.8f, kRate);
  Biquad crackle = Biquad::BandPass(2500.0f, 3.0f, kRate);
  float brown = 0.0f;
  float phase = 0.0f;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = At(i);
    if (i % 32 == 0) rumble.Retune(Biquad::LowPass(120.0f + 1700.0f * Decay(t, 0.25f), 0.8f, kRate));
    const float w = noise.Next();
    brown += (w - brown) * 0.02f;
    phase += kTwoPi * 38.0f * (1.0f + 1.5f * Decay(t, 0.05f)) / kRate;
    // Burning debris pops now and then, less and less often.
    const float pop = noise.Uniform() < 0.004f * Decay(t, 0.6f) ? noise.Next() * 8.0f : 0.0f;
    b[i] = rumble.Process(w) * Hit(t, 0.0f, 0.008f, 0.9f) * 1.5f + brown * Hit(t, 0.0f, 0.02f, 1.2f) * 6.0f +
           std::sin(phase) * Hit(t, 0.0f, 0.004f, 0.35f) + crackle.Process(pop) * 0.6f;
  }
  AddEchoes(b, 0.5f, {{0.35f, 0.25f, 500.0f}, {0.9f, 0.12f, 300.0f}});
  SoftClip(b, 2.0f);
  return Finish("explosion", b, 0.95f, 0.4f);
}

// ---------------------------------------------------------------- jingles and music

// A note with a few harmonics: a soft mallet on something bright.
void AddBell(Buffer& b, float start, float note, float tau, float level, float vibrato = 0.0f) {
  const float hz = NoteHz(note);
  const std::size_t from = Index(start);
  const std::size_t to = std::min(b.size(), from + Index(tau * 6.0f));
  float phase = 0.0f;
  for (std::size_t i = from; i < to; ++i) {
    const float t = At(i - from);
    phase += kTwoPi * hz * (1.0f + vibrato * std::sin(kTwoPi * 5.5f * t) * std::min(1.0f, t * 3.0f)) / kRate;
    const float v = std::sin(phase) + 0.35f * std::sin(2.0f * phase) + 0.15f * std::sin(3.0f * phase) +
                    0.08f * std::sin(4.0f * phase) * Decay(t, 0.03f);
    b[i] += v * Hit(t, 0.0f, 0.003f, tau) * level;
  }
}

AudioClipPtr Success() {
  Buffer b = Silence(1.7f);
  const float notes[] = {72.0f, 76.0f, 79.0f, 84.0f};
  for (int k = 0; k < 4; ++k) {
    const bool last = k == 3;
    AddBell(b, 0.11f * static_cast<float>(k), notes[k], last ? 0.55f : 0.22f, last ? 1.0f : 0.8f,
            last ? 0.003f : 0.0f);
    AddBell(b, 0.11f * static_cast<float>(k), notes[k] + 24.0f, 0.03f, 0.15f);  // sparkle
  }
  for (float note : {60.0f, 64.0f, 67.0f}) AddBell(b, 0.33f, note, 0.6f, 0.25f);
  return Finish("success", b, 0.85f, 0.2f);
}

// Points booked: two quick high notes, over before the next shot can be fired.
AudioClipPtr ScoreCue() {
  Buffer b = Silence(0.3f);
  AddBell(b, 0.0f, 81.0f, 0.05f, 0.7f);
  AddBell(b, 0.06f, 88.0f, 0.09f, 0.8f);
  return Finish("score_cue", b, 0.8f, 0.05f);
}

AudioClipPtr Failure() {
  Buffer b = Silence(2.0f);
  struct Step {
    float note, start, length;
  };
  const Step steps[] = {{67.0f, 0.0f, 0.3f}, {66.0f, 0.34f, 0.3f}, {65.0f, 0.68f, 0.3f}, {64.0f, 1.02f, 0.9f}};
  for (const Step& s : steps) {
    // A muted brass line: a bright wave through a filter that opens and closes on every note.
    Biquad wah = Biquad::LowPass(400.0f, 2.0f, kRate);
    const bool last = &s == &steps[3];
    float phase = 0.0f;
    const std::size_t from = Index(s.start);
    const std::size_t to = std::min(b.size(), from + Index(s.length + 0.05f));
    for (std::size_t i = from; i < to; ++i) {
      const float t = At(i - from);
      const float u = std::min(1.0f, t / s.length);
      if (i % 32 == 0) wah.Retune(Biquad::LowPass(400.0f + 1400.0f * std::sin(std::numbers::pi_v<float> * u), 2.0f, kRate));
      float hz = NoteHz(s.note);
      // The last note sags by half a semitone and wobbles more and more.
      if (last) hz *= std::exp2((-0.5f * u + 0.25f * u * std::sin(kTwoPi * 5.0f * t)) / 12.0f);
      phase += hz / kRate;
      phase -= std::floor(phase);
      const float saw = 2.0f * phase - 1.0f;
      const float env = std::min(1.0f, t / 0.02f) * (t < s.length ? 1.0f : Decay(t - s.length, 0.015f));
      b[i] += wah.Process(saw) * env * 0.7f;
    }
  }
  return Finish("failure", b, 0.85f, 0.2f);
}

AudioClipPtr MusicLoop() {
  // Four bars at 100 beats a minute, A minor, F, C, G. Every sound is written
  // round the end of the buffer to its start, so the loop has no seam.
  constexpr float kBeat = 0.6f;
  constexpr float kBar = 4.0f * kBeat;
  Buffer b = Silence(4.0f * kBar);
  const std::size_t n = b.size();
  auto add = [&](std::size_t i, float v) { b[i % n] += v; };
  NoiseSource noise(0x3051Cu);

  const float chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};
  const float roots[4] = {45, 41, 48, 43};
  Buffer pad(n, 0.0f);
  for (int bar = 0; bar < 4; ++bar) {
    const std::size_t from = Index(kBar * static_cast<float>(bar));
    for (float note : chords[bar]) {
      for (float detune : {0.996f, 1.004f}) {
        const float hz = NoteHz(note) * detune;
        float phase = noise.Uniform();
        for (std::size_t k = 0; k < Index(kBar + 0.6f); ++k) {
          const float t = At(k);
          const float env = std::min(1.0f, t / 0.3f) * (t < kBar ? 1.0f : Decay(t - kBar, 0.2f));
          phase += hz / kRate;
          phase -= std::floor(phase);
          pad[(from + k) % n] += (2.0f * phase - 1.0f) * env * 0.06f;
        }
      }
    }
    // Bass on a steady eighth-note figure.
    const int figure[8] = {1, 0, 0, 1, 1, 0, 1, 0};
    for (int e = 0; e < 8; ++e) {
      if (!figure[e]) continue;
      const std::size_t at = from + Index(kBeat * 0.5f * static_cast<float>(e));
      const float hz = NoteHz(roots[bar]);
      for (std::size_t k = 0; k < Index(0.28f); ++k) {
        const float t = At(k);
        const float p = kTwoPi * hz * t;
        add(at + k, (std::sin(p) + 0.3f * std::sin(2.0f * p)) * Hit(t, 0.0f, 0.005f, 0.25f) * 0.35f);
      }
    }
    // Kick on one and three, snare on two and four, hats on every eighth.
    for (int beat = 0; beat < 4; ++beat) {
      const std::size_t at = from + Index(kBeat * static_cast<float>(beat));
      if (beat % 2 == 0) {
        float phase = 0.0f;
        for (std::size_t k = 0; k < Index(0.3f); ++k) {
          const float t = At(k);
          phase += kTwoPi * 50.0f * (1.0f + 1.4f * Decay(t, 0.03f)) / kRate;
          add(at + k, std::sin(phase) * Hit(t, 0.0f, 0.002f, 0.15f) * 0.5f);
        }
      } else {
        Biquad snare = Biquad::BandPass(1800.0f, 0.9f, kRate);
        for (std::size_t k = 0; k < Index(0.25f); ++k) {
          const float t = At(k);
          add(at + k, snare.Process(noise.Next()) * Hit(t, 0.0f, 0.001f, 0.08f) * 0.35f +
                          std::sin(kTwoPi * 190.0f * t) * Hit(t, 0.0f, 0.001f, 0.05f) * 0.15f);
        }
      }
      for (int half = 0; half < 2; ++half) {
        Biquad hat = Biquad::HighPass(7000.0f, 0.7f, kRate);
        const std::size_t hatAt = at + Index(kBeat * 0.5f * static_cast<float>(half));
        const float level = half ? 0.09f : 0.05f;
        for (std::size_t k = 0; k < Index(0.06f); ++k) add(hatAt + k, hat.Process(noise.Next()) * Decay(At(k), 0.02f) * level);
      }
    }
  }
  // Soften the pad; running the filter round twice leaves its state the same at both ends.
  Biquad soft = Biquad::LowPass(1400.0f, 0.7f, kRate);
  for (std::size_t i = 0; i < n; ++i) soft.Process(pad[i]);
  for (std::size_t i = 0; i < n; ++i) b[i] += soft.Process(pad[i]);
  Normalize(b, 0.7f);
  return AudioClip::FromFloat("music_loop", b, 1, GameClips::kSampleRate);
}

// ---------------------------------------------------------------- footsteps

AudioClipPtr Footstep(int variant) {
  Buffer b = Silence(0.3f);
  NoiseSource noise(0xF007u + static_cast<std::uint32_t>(variant) * 7919u);
  Biquad heel = Biquad::LowPass(250.0f, 0.7f, kRate);
  Biquad toe = Biquad::LowPass(400.0f, 0.7f, kRate);
  Oscillator thud(noise.Range(80.0f, 95.0f), kRate);
  const float toeAt = noise.Range(0.07f, 0.1f);
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = At(i);
    b[i] = heel.Process(noise.Next()) * Hit(t, 0.0f, 0.002f, 0.025f) * 2.0f +
           thud.Next() * Hit(t, 0.0f, 0.002f, 0.03f) * 0.6f +
           toe.Process(noise.Next()) * Hit(t, toeAt, 0.002f, 0.02f);
  }
  // Gravel: little grains of grit under the heel and again under the toe.
  for (int g = 0; g < 40; ++g) {
    const bool underToe = g >= 24;
    const float start = (underToe ? toeAt : 0.003f) + noise.Range(0.0f, underToe ? 0.05f : 0.08f);
    Biquad grit = Biquad::BandPass(noise.Range(1500.0f, 3500.0f), 2.0f, kRate);
    const float tau = noise.Range(0.003f, 0.008f);
    const float level = noise.Range(0.1f, 0.35f) * Decay(start - (underToe ? toeAt : 0.0f), 0.05f);
    const std::size_t from = Index(start);
    for (std::size_t i = from; i < std::min(b.size(), from + Index(tau * 6.0f)); ++i) {
      b[i] += grit.Process(noise.Next()) * Decay(At(i - from), tau) * level * 3.0f;
    }
  }
  return Finish("footstep_" + std::to_string(variant + 1), b, 0.8f, 0.05f);
}

// ---------------------------------------------------------------- voices

struct Vowel {
  float f1, f2, f3;
};
constexpr Vowel kA{730, 1090, 2440};
constexpr Vowel kE{530, 1840, 2480};
constexpr Vowel kI{270, 2290, 3010};
constexpr Vowel kO{570, 840, 2410};
constexpr Vowel kU{300, 870, 2240};
constexpr Vowel kUh{640, 1190, 2390};

struct Syllable {
  char onset;  ///< 0, 'h', 's', 'k' or 't'
  Vowel from, to;
  float seconds;
  float f0From, f0To;
  float level = 1.0f;
  float gapAfter = 0.03f;
};

// A voice made the way a throat makes one: a buzz at the pitch of the voice,
// shaped by three resonances that move from one vowel to the next, with the
// hiss or puff of a consonant in front.
AudioClipPtr Voice(std::string name, const std::vector<Syllable>& syllables, std::uint32_t seed) {
  float total = 0.08f;
  for (const Syllable& s : syllables) total += s.seconds + s.gapAfter + 0.1f;
  Buffer b = Silence(total);
  NoiseSource noise(seed);
  float at = 0.02f;
  float jitter = 0.0f;
  for (const Syllable& s : syllables) {
    // The consonant.
    float onsetLength = 0.0f;
    if (s.onset) {
      onsetLength = s.onset == 's' ? 0.09f : s.onset == 'h' ? 0.06f : 0.02f;
      const float hz = s.onset == 's' ? 5000.0f : s.onset == 'h' ? s.from.f2 : s.onset == 'k' ? 2200.0f : 4000.0f;
      Biquad hiss = s.onset == 's' ? Biquad::HighPass(hz, 0.7f, kRate) : Biquad::BandPass(hz, 1.2f, kRate);
      const float level = s.onset == 's' ? 0.25f : s.onset == 'h' ? 0.2f : 0.5f;
      for (std::size_t i = Index(at); i < std::min(b.size(), Index(at + onsetLength)); ++i) {
        const float u = (At(i) - at) / onsetLength;
        const float env = s.onset == 'h' || s.onset == 's' ? std::sin(std::numbers::pi_v<float> * u) : Decay(u, 0.3f);
        b[i] += hiss.Process(noise.Next()) * env * level * s.level;
      }
      // Stops close the mouth for a moment before the vowel.
      if (s.onset == 'k' || s.onset == 't') onsetLength += 0.03f;
    }
    at += onsetLength;
    // The vowel.
    Biquad f1 = Biquad::BandPass(s.from.f1, 5.0f, kRate);
    Biquad f2 = Biquad::BandPass(s.from.f2, 12.0f, kRate);
    Biquad f3 = Biquad::BandPass(s.from.f3, 15.0f, kRate);
    Biquad tilt = Biquad::LowPass(3000.0f, 0.7f, kRate);
    float phase = 0.0f;
    const std::size_t from = Index(at);
    const std::size_t to = std::min(b.size(), Index(at + s.seconds));
    for (std::size_t i = from; i < to; ++i) {
      const float t = At(i - from);
      const float u = t / s.seconds;
      if ((i - from) % 32 == 0) {
        f1.Retune(Biquad::BandPass(s.from.f1 + (s.to.f1 - s.from.f1) * u, 5.0f, kRate));
        f2.Retune(Biquad::BandPass(s.from.f2 + (s.to.f2 - s.from.f2) * u, 12.0f, kRate));
        f3.Retune(Biquad::BandPass(s.from.f3 + (s.to.f3 - s.from.f3) * u, 15.0f, kRate));
        jitter += (noise.Next() * 0.004f - jitter) * 0.3f;
      }
      const float f0 = (s.f0From + (s.f0To - s.f0From) * u) * (1.0f + jitter + 0.01f * std::sin(kTwoPi * 5.0f * t));
      phase += f0 / kRate;
      phase -= std::floor(phase);
      const float buzz = tilt.Process(2.0f * phase - 1.0f) + noise.Next() * 0.05f;
      const float env = std::min(1.0f, t / 0.025f) * std::min(1.0f, (s.seconds - t) / 0.06f);
      b[i] += (f1.Process(buzz) + 0.6f * f2.Process(buzz) + 0.35f * f3.Process(buzz)) * env * s.level;
    }
    at += s.seconds + s.gapAfter;
  }
  // No dead air after the last word: the game times lines by their length.
  b.resize(std::min(b.size(), Index(at + 0.04f)));
  return Finish(std::move(name), b, 0.85f, 0.03f);
}

std::vector<Syllable> Babble(NoiseSource& noise, int count, bool laughAtEnd) {
  const Vowel vowels[] = {kA, kE, kI, kO, kU, kUh};
  const char onsets[] = {0, 'h', 's', 'k', 't', 0};
  std::vector<Syllable> out;
  Vowel last = kUh;
  for (int k = 0; k < count; ++k) {
    const Vowel next = vowels[static_cast<int>(noise.Uniform() * 5.99f)];
    const float f0 = noise.Range(115.0f, 150.0f);
    out.push_back({onsets[static_cast<int>(noise.Uniform() * 5.99f)], last, next, noise.Range(0.1f, 0.2f), f0,
                   f0 * noise.Range(0.9f, 1.08f), noise.Range(0.7f, 1.0f), noise.Range(0.01f, 0.06f)});
    last = next;
  }
  if (laughAtEnd) {
    for (int k = 0; k < 3; ++k) out.push_back({'h', kA, kA, 0.11f, 175.0f - 8.0f * k, 160.0f - 8.0f * k, 0.9f, 0.06f});
  }
  return out;
}

// A clip made when first played, or by the maker thread before that.
AudioClipPtr Later(std::string name, std::function<AudioClipPtr()> make) {
  return AudioClip::Deferred(std::move(name), std::move(make));
}

}  // namespace

GameClips::GameClips() {
  rifleShot = Later("rifle_shot", [] {
    return Shot("rifle_shot", {1.4f, 1500.0f, 0.022f, 0.9f, 3000.0f, 320.0f, 0.11f, 70.0f, 0.08f, 0.45f, 0.35f, 1.6f,
                               0x51F1Eu});
  });
  shotgunBlast = Later("shotgun_blast", [] {
    return Shot("shotgun_blast", {1.6f, 1100.0f, 0.03f, 0.6f, 2000.0f, 200.0f, 0.17f, 55.0f, 0.12f, 0.6f, 0.5f, 2.2f,
                                  0x5406Bu});
  });
  buttonClick = Later("button_click", ButtonClick);
  glassBreak = Later("glass_break", GlassBreak);
  explosion = Later("explosion", Explosion);
  steelRing = Later("steel_ring", SteelRing);
  woodCrack = Later("wood_crack", WoodCrack);
  bodyThud = Later("body_thud", BodyThud);
  scoreCue = Later("score_cue", ScoreCue);
  weaponSwitch = Later("weapon_switch", WeaponSwitch);
  success = Later("success", Success);
  failure = Later("failure", Failure);
  musicLoop = Later("music_loop", MusicLoop);
  for (int k = 0; k < 4; ++k) {
    footsteps.push_back(Later("footstep_" + std::to_string(k + 1), [k] { return Footstep(k); }));
  }
  auto voice = [](std::string name, std::vector<Syllable> syllables, std::uint32_t seed) {
    return Later(name, [name, syllables = std::move(syllables), seed] { return Voice(name, syllables, seed); });
  };
  // "okay", "stay here"
  voiceStay.push_back(voice("voice_stay_1", {{0, kO, kO, 0.12f, 130, 135}, {'k', kE, kI, 0.24f, 140, 110}}, 0x57A1u));
  voiceStay.push_back(voice("voice_stay_2", {{'s', kE, kI, 0.25f, 125, 115}, {'h', kI, kUh, 0.26f, 120, 100}}, 0x57A2u));
  // "let's go", "come on"
  voiceFollow.push_back(
      voice("voice_follow_1", {{0, kE, kE, 0.12f, 135, 138, 1.0f, 0.0f}, {'s', kO, kU, 0.3f, 140, 110}}, 0xF011u));
  voiceFollow.push_back(voice("voice_follow_2", {{'k', kUh, kUh, 0.15f, 130, 135}, {0, kO, kU, 0.28f, 140, 105}}, 0xF012u));
  NoiseSource chatter(0x10CEu);
  // The two lines share one noise source: their syllables are drawn now, in order.
  std::vector<Syllable> joke1 = Babble(chatter, 9, false);
  std::vector<Syllable> joke2 = Babble(chatter, 7, true);
  voiceJoke.push_back(voice("voice_joke_1", std::move(joke1), 0x10C1u));
  voiceJoke.push_back(voice("voice_joke_2", std::move(joke2), 0x10C2u));
  // "ha ha ha", "come on!", "too slow"
  voiceTaunts.push_back(voice("voice_taunt_1",
                              {{'h', kA, kA, 0.12f, 170, 150, 1.0f, 0.06f},
                               {'h', kA, kA, 0.12f, 165, 145, 1.0f, 0.06f},
                               {'h', kA, kA, 0.14f, 160, 135, 1.0f, 0.06f}},
                              0x7A11u));
  voiceTaunts.push_back(
      voice("voice_taunt_2", {{'k', kUh, kUh, 0.14f, 160, 190}, {0, kO, kU, 0.3f, 190, 130, 1.0f, 0.0f}}, 0x7A12u));
  voiceTaunts.push_back(voice("voice_taunt_3", {{'t', kU, kU, 0.2f, 150, 150}, {'s', kO, kU, 0.35f, 150, 120}}, 0x7A13u));
  // "hey!", "there!", "over here!"
  voiceAlerts.push_back(voice("voice_alert_1", {{'h', kE, kI, 0.3f, 170, 210, 1.0f, 0.0f}}, 0xA1E1u));
  voiceAlerts.push_back(voice("voice_alert_2", {{'t', kE, kUh, 0.35f, 180, 140, 1.0f, 0.0f}}, 0xA1E2u));
  voiceAlerts.push_back(voice("voice_alert_3",
                              {{0, kO, kO, 0.15f, 150, 150, 1.0f, 0.0f},
                               {0, kUh, kUh, 0.1f, 145, 150, 0.8f, 0.0f},
                               {'h', kI, kUh, 0.35f, 175, 130, 1.0f, 0.0f}},
                              0xA1E3u));
  // The menu's sounds first, then the rest, on a thread of their own: the
  // first menu frame does not wait for them, and a sound played before its
  // turn is made by whoever plays it.
  std::vector<AudioClipPtr> order = {buttonClick, musicLoop};
  for (const AudioClipPtr& clip : All()) order.push_back(clip);
  maker_ = std::thread([order = std::move(order)] {
    for (const AudioClipPtr& clip : order) clip->Prepare();
  });
}

GameClips::~GameClips() {
  if (maker_.joinable()) maker_.join();
}

const GameClips& GameClips::Shared() {
  static const GameClips clips;
  return clips;
}

std::vector<AudioClipPtr> GameClips::All() const {
  std::vector<AudioClipPtr> all = {rifleShot, shotgunBlast, buttonClick, glassBreak, explosion, steelRing,
                                   woodCrack, bodyThud, scoreCue, weaponSwitch, success, failure, musicLoop};
  for (const auto* list : {&footsteps, &voiceStay, &voiceFollow, &voiceJoke, &voiceTaunts, &voiceAlerts}) {
    all.insert(all.end(), list->begin(), list->end());
  }
  return all;
}

AudioClipPtr GameClips::Find(std::string_view name) const {
  for (const AudioClipPtr& clip : All()) {
    if (clip && clip->name() == name) return clip;
  }
  return nullptr;
}

}  // namespace marksman
