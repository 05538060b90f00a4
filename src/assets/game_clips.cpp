#include "assets/game_clips.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <initializer_list>
#include <cmath>
#include <numbers>
#include <optional>
#include <functional>
#include <string>

#include "platform/audio/synth.h"
#include "platform/core/assert.h"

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

void HighPass(Buffer& b, float hz);

AudioClipPtr Finish(std::string name, Buffer& b, float peak, float fadeOut = 0.03f) {
  // Nothing below hearing: no clip carries a DC offset or a slow drift (the
  // explosion's rumble wandered) that would click where the clip ends.
  HighPass(b, 25.0f);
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
  // ... and comes in over 2 ms: the crack at its head would otherwise land as a step.
  const std::size_t fadeIn = std::min(dry.size() / 4, Index(0.002f));
  for (std::size_t i = 0; i < fadeIn; ++i) dry[i] *= static_cast<float>(i) / static_cast<float>(fadeIn);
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

// A short burst of filtered noise added into `b` from `start`: the click of
// a metal part, the scrape of a slide.
void AddNoiseHit(Buffer& b, NoiseSource& noise, float start, float hz, float q, float attack, float tau, float level) {
  Biquad band = Biquad::BandPass(hz, q, kRate);
  const std::size_t from = Index(start);
  const std::size_t to = std::min(b.size(), from + Index(attack + tau * 7.0f));
  for (std::size_t i = from; i < to; ++i) b[i] += band.Process(noise.Next()) * Hit(At(i - from), 0.0f, attack, tau) * level;
}

// A swell of filtered noise from `start` for `seconds`: metal sliding on metal.
void AddScrape(Buffer& b, NoiseSource& noise, float start, float seconds, float hz, float level) {
  Biquad band = Biquad::BandPass(hz, 1.5f, kRate);
  const std::size_t from = Index(start);
  const std::size_t to = std::min(b.size(), from + Index(seconds));
  for (std::size_t i = from; i < to; ++i) {
    const float u = At(i - from) / seconds;
    // Rough: the slide catches and frees as it goes.
    const float grit = 0.6f + 0.4f * noise.Uniform();
    b[i] += band.Process(noise.Next()) * std::sin(std::numbers::pi_v<float> * u) * grit * level;
  }
}

// Lows below `hz` taken out: what a phone's speaker cannot give only muddies the rest.
void HighPass(Buffer& b, float hz) {
  Biquad hp = Biquad::HighPass(hz, 0.7f, kRate);
  for (float& s : b) s = hp.Process(s);
}

AudioClipPtr Shot(std::string name, const GameClips::ShotVoice& v, int variant) {
  Buffer b = Silence(v.length);
  NoiseSource noise(v.seed + static_cast<std::uint32_t>(variant) * 0x9E37u);
  // Each variant is a little off the others: pitch, brightness, body.
  const float vary[4][3] = {{1.0f, 1.0f, 1.0f}, {0.965f, 0.9f, 1.1f}, {1.035f, 1.12f, 0.92f}, {0.985f, 1.05f, 1.04f}};
  const float pitch = vary[variant % 4][0] * v.pitch;
  const float bright = vary[variant % 4][1];
  const float bodyScale = vary[variant % 4][2];
  // The crack: the bullet's own shock wave, a sharp broadband snap; then the
  // muzzle's blast, bright at first and darkening as it spreads; a low thump
  // under it, and the air of the range ringing on.
  Biquad crack = Biquad::HighPass(v.crackHz * pitch, 0.7f, kRate);
  Biquad snap = Biquad::BandPass(v.snapHz * pitch, 1.1f, kRate);
  Biquad body = Biquad::LowPass(v.bodyFromHz * pitch, 0.9f, kRate);
  Biquad tail = Biquad::LowPass(900.0f * pitch, 0.7f, kRate);
  float phase = 0.0f;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = At(i);
    const float w = noise.Next();
    if (i % 32 == 0) {
      const float hz = v.bodyToHz + (v.bodyFromHz - v.bodyToHz) * Decay(t, 0.04f);
      body.Retune(Biquad::LowPass(hz * pitch, 0.9f, kRate));
    }
    const float thumpHz = v.thumpHz * pitch * (1.0f + 1.2f * Decay(t, 0.015f));
    phase += kTwoPi * thumpHz / kRate;
    // An N-shaped pressure wave in the first half millisecond.
    const float n = t < 0.0006f ? (t < 0.0003f ? 1.0f : -1.0f) * v.crackLevel * 0.8f : 0.0f;
    b[i] = n + crack.Process(w) * Hit(t, 0.0f, 0.0002f, v.crackTau) * v.crackLevel * bright +
           snap.Process(w) * Hit(t, 0.0f, 0.0005f, v.snapTau) * v.snapLevel * bright +
           body.Process(w) * Hit(t, 0.0f, 0.001f, v.bodyTau * bodyScale) * v.bodyLevel +
           std::sin(phase) * Hit(t, 0.0f, 0.0015f, v.thumpTau * bodyScale) * v.thumpLevel +
           tail.Process(noise.Next()) * Hit(t, 0.02f, 0.05f, v.tailTau) * v.tailLevel;
  }
  // The hills give back the body, not the crack: dark echoes leave a hit's
  // brightness to the hit.
  AddEchoes(b, 0.18f, {{0.17f, 0.30f, 1400.0f}, {0.43f, 0.17f, 900.0f}, {0.78f, 0.08f, 600.0f}});
  HighPass(b, 70.0f);
  SoftClip(b, v.drive);
  // Peaking well under full scale: the shot leaves room above it for the
  // hit and the music it lands on.
  return Finish(name + "_" + std::to_string(variant + 1), b, 0.7f, 0.15f);
}

// A rifle's bolt: lifted, drawn back to its stop, pushed home and turned down;
// gun_cycle::kBoltLength (0.55 s) from the first click to the last.
AudioClipPtr BoltCycle(std::string name, float pitch, std::uint32_t seed) {
  Buffer b = Silence(0.65f);
  NoiseSource noise(seed);
  AddNoiseHit(b, noise, 0.0f, 3200.0f * pitch, 3.0f, 0.0003f, 0.004f, 0.8f);  // the handle lifts
  for (float hz : {2700.0f, 4300.0f}) AddRing(b, 0.0f, hz * pitch, 0.012f, 0.12f);
  AddScrape(b, noise, 0.05f, 0.14f, 2400.0f * pitch, 0.35f);                  // drawn back
  AddNoiseHit(b, noise, 0.19f, 2100.0f * pitch, 2.5f, 0.0003f, 0.006f, 1.0f); // against its stop
  AddRing(b, 0.19f, 1650.0f * pitch, 0.02f, 0.18f);
  AddScrape(b, noise, 0.27f, 0.13f, 2000.0f * pitch, 0.35f);                  // pushed forward
  AddNoiseHit(b, noise, 0.40f, 1500.0f * pitch, 2.0f, 0.0003f, 0.008f, 1.2f); // home
  AddRing(b, 0.40f, 880.0f * pitch, 0.025f, 0.3f);
  AddRing(b, 0.40f, 3100.0f * pitch, 0.012f, 0.12f);
  AddNoiseHit(b, noise, 0.53f, 3600.0f * pitch, 3.0f, 0.0003f, 0.004f, 0.7f); // turned down
  return Finish(std::move(name), b, 0.8f, 0.05f);
}

// A shotgun's pump: drawn back with a clack, pushed forward with a heavier
// one; gun_cycle::kPumpLength (0.40 s) from start to end.
AudioClipPtr PumpRack(std::string name, float pitch, std::uint32_t seed) {
  Buffer b = Silence(0.5f);
  NoiseSource noise(seed);
  AddScrape(b, noise, 0.0f, 0.12f, 1300.0f * pitch, 0.45f);
  AddNoiseHit(b, noise, 0.12f, 1800.0f * pitch, 1.8f, 0.0003f, 0.01f, 1.2f);
  for (float hz : {720.0f, 1520.0f, 3300.0f}) AddRing(b, 0.12f, hz * pitch, 0.02f, 0.18f);
  AddScrape(b, noise, 0.2f, 0.13f, 1100.0f * pitch, 0.45f);
  AddNoiseHit(b, noise, 0.34f, 1400.0f * pitch, 1.8f, 0.0003f, 0.012f, 1.4f);
  for (float hz : {560.0f, 1280.0f, 2900.0f}) AddRing(b, 0.34f, hz * pitch, 0.025f, 0.22f);
  return Finish(std::move(name), b, 0.85f, 0.05f);
}

// Raising the scope to the eye: a short cloth rustle and the soft tick of the lens cap.
AudioClipPtr ScopeSound(std::string name, bool in) {
  Buffer b = Silence(0.22f);
  NoiseSource noise(in ? 0x5C0Eu : 0x5C0Fu);
  AddScrape(b, noise, 0.0f, in ? 0.12f : 0.08f, in ? 1400.0f : 1800.0f, 0.25f);
  const float at = in ? 0.11f : 0.05f;
  AddNoiseHit(b, noise, at, in ? 2600.0f : 3400.0f, 3.0f, 0.0003f, 0.004f, 0.7f);
  AddRing(b, at, in ? 2100.0f : 2900.0f, 0.01f, 0.15f);
  return Finish(std::move(name), b, 0.6f, 0.04f);
}

// The trigger with nothing in the chamber: a dry, light double click.
AudioClipPtr EmptyClick() {
  Buffer b = Silence(0.12f);
  NoiseSource noise(0xE3B7u);
  AddNoiseHit(b, noise, 0.0f, 2600.0f, 2.5f, 0.0002f, 0.002f, 1.0f);
  AddRing(b, 0.0f, 1900.0f, 0.008f, 0.25f);
  AddNoiseHit(b, noise, 0.035f, 3900.0f, 3.0f, 0.0002f, 0.0015f, 0.6f);
  return Finish("empty_click", b, 0.7f, 0.02f);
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
           tinkle.Process(noise.Next()) * grain * 0.35f * Decay(t, 0.22f);
  }
  // Shards: each rings at a few unrelated pitches, the way thin glass does,
  // most of them landing in the first quarter second.
  for (int k = 0; k < 48; ++k) {
    const float start = std::min(1.0f, 0.003f - 0.18f * std::log(1.0f - 0.999f * noise.Uniform()));
    const float hz = noise.Range(2200.0f, 7000.0f);
    const float tau = noise.Range(0.015f, 0.09f);
    const float level = noise.Range(0.2f, 1.0f) * Decay(start, 0.4f) * 0.4f;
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
    // Softer as the fire dies down, so a late one is not a click over the fading rumble.
    const float pop = noise.Uniform() < 0.004f * Decay(t, 0.6f) ? noise.Next() * 8.0f * Decay(t, 0.5f) : 0.0f;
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

// One piece of music, written as sections of bars over a chord per bar. The
// whole piece loops, and every note is written round its end to its start,
// so the loop has no seam.
struct Section {
  std::vector<int> chords;  ///< index into the piece's chord table, one per bar
  bool drums = true;        ///< kick and snare (hats play throughout, softer without)
  bool bass = true;
  int melody = 0;           ///< 0 none, 1 the tune, 2 the tune an octave up with passing notes
};

struct PieceDef {
  std::string name;
  float bpm;
  std::vector<std::array<float, 3>> chords;  ///< MIDI notes of each chord, lowest first
  std::vector<Section> sections;
  std::uint32_t seed;
  float padLevel = 0.05f;
  /// Where the limiter holds the peaks (of a peak of 1) and the peak the piece
  /// is then brought to: `peak / ceiling` is how far the body of the piece
  /// comes up. The calm bed is not limited.
  float ceiling = 0.45f;
  float peak = 0.68f;
  bool calm = false;  ///< a soft pad only (the bed under the result screens)
};

// Where a piece's notes go while it is made. The piece is written bar by
// bar; no note starts before its own bar, so once a bar's notes are in, the
// samples before the next bar are final and leave at once: only a few bars'
// worth of floats are ever held. Notes that run past the piece's end come
// round into its first seconds (the loop has no seam), which are held until
// the last bar is in.
class PieceWriter {
 public:
  /// Seconds a note may ring on past the end of its bar (the bed's last bell,
  /// the longest, rings 1.6 s past it): the window holds a bar and this, and
  /// as much of the piece's start is held for the notes coming round.
  static constexpr float kRingSeconds = 2.0f;

  PieceWriter(std::size_t length, float bar)
      : n_(length),
        window_(Index(bar + kRingSeconds), 0.0f),
        head_(std::min(length / 2, Index(kRingSeconds)), 0.0f) {}

  std::size_t size() const { return n_; }

  void Add(std::size_t i, float v) {
    if (i >= n_) {
      i -= n_;
      MK_ASSERT(i < head_.size(), "a note of the piece rings on too far past its end: hold more of its start");
    }
    if (i < head_.size()) {
      head_[i] += v;
      return;
    }
    MK_ASSERT(i >= done_ && i - done_ < window_.size(), "a note of the piece rings on longer than the window holds");
    window_[i % window_.size()] += v;
  }

  /// Samples before `to` are final: `take(i, v)` for each of the next `most`
  /// of them not handed on yet, in order. Returns how many went.
  template <class Take>
  std::size_t Release(std::size_t to, std::size_t most, Take&& take) {
    const std::size_t from = std::max(done_, head_.size());
    const std::size_t end = from < to ? from + std::min(to - from, most) : from;
    for (std::size_t i = from; i < end; ++i) {
      float& s = window_[i % window_.size()];
      take(i, s);
      s = 0.0f;
    }
    done_ = from < to ? end : std::max(done_, to);
    return end - from;
  }
  /// Final samples before `to` not handed on yet.
  bool Pending(std::size_t to) const { return std::max(done_, head_.size()) < to; }
  /// After the last bar: the next `most` of the held start.
  template <class Take>
  std::size_t ReleaseHead(std::size_t most, Take&& take) {
    const std::size_t from = headDone_;
    headDone_ += std::min(head_.size() - from, most);
    for (std::size_t i = from; i < headDone_; ++i) take(i, head_[i]);
    return headDone_ - from;
  }
  bool HeadDone() const { return headDone_ == head_.size(); }
  std::size_t headSize() const { return head_.size(); }

 private:
  std::size_t n_;
  Buffer window_;
  Buffer head_;
  std::size_t done_ = 0;
  std::size_t headDone_ = 0;
};

// Seconds the pad's filter is run on past its notes' end, so it rings out.
constexpr float kPadRing = 0.02f;

// One bar's pad chord, from the bar's start: every note of it starts there
// and lasts as long, two slightly detuned triangles each, summed a sample at
// a time (no buffer of the bar is held).
class PadChord {
 public:
  PadChord(const std::array<float, 3>& chord, float seconds, float level, NoiseSource& noise)
      : seconds_(seconds), level_(level), length_(Index(seconds + 0.5f)) {
    std::size_t v = 0;
    for (float note : chord) {
      for (float detune : {0.996f, 1.004f}) {
        step_[v] = NoteHz(note) * detune / kRate;
        phase_[v++] = noise.Uniform();
      }
    }
  }
  /// The chord's k-th sample; k = 0, 1, ... in turn.
  float Next(std::size_t k) {
    if (k >= length_) return 0.0f;
    const float t = At(k);
    const float env = std::min(1.0f, t / 0.35f) * (t < seconds_ ? 1.0f : Decay(t - seconds_, 0.15f));
    float sum = 0.0f;
    for (std::size_t v = 0; v < kVoices; ++v) {
      phase_[v] += step_[v];
      phase_[v] -= std::floor(phase_[v]);
      // A triangle: softer than a saw, still with some shine.
      const float tri = 1.0f - 4.0f * std::abs(phase_[v] - 0.5f);
      sum += tri * env * level_;
    }
    return sum;
  }

 private:
  static constexpr std::size_t kVoices = 6;
  float seconds_;
  float level_;
  std::size_t length_;
  float step_[kVoices] = {};
  float phase_[kVoices] = {};
};

void AddPluck(PieceWriter& w, float start, float note, float tau, float level) {
  const float hz = NoteHz(note);
  const std::size_t from = Index(start);
  // Rotating oscillators and stepped envelopes rather than sin and exp per
  // sample: a piece has hundreds of these notes and is made while the menu runs.
  Oscillator h1(hz, kRate), h2(2.0f * hz, kRate), h3(3.0f * hz, kRate);
  const float attack = 0.004f;
  const float fall = std::exp(-1.0f / (tau * kRate));
  const float fall2 = std::exp(-1.0f / (tau * 0.5f * kRate));
  const float fall3 = std::exp(-1.0f / (tau * 0.3f * kRate));
  float env = 1.0f, env2 = 0.4f, env3 = 0.2f;
  const std::size_t rise = Index(attack);
  for (std::size_t k = 0; k < Index(tau * 5.0f); ++k) {
    const float v = h1.Next() + h2.Next() * env2 + h3.Next() * env3;
    const float shape = k < rise ? static_cast<float>(k) / static_cast<float>(rise) : env;
    w.Add(from + k, v * shape * level);
    if (k >= rise) env *= fall;
    env2 *= fall2;
    env3 *= fall3;
  }
}

std::size_t PieceLength(const PieceDef& def) {
  int bars = 0;
  for (const Section& s : def.sections) bars += static_cast<int>(s.chords.size());
  return Index(4.0f * 60.0f / def.bpm * static_cast<float>(bars));
}

// Writes a piece bar by bar, a little at a time: every final sample is
// handed on in order, the bars first, then the piece's first seconds (the
// notes ringing round from its end are in them only once the last bar is
// written). The same definition gives the same samples every time.
class PieceBars {
 public:
  explicit PieceBars(const PieceDef& def)
      : def_(def),
        beat_(60.0f / def.bpm),
        bar_(4.0f * beat_),
        w_(PieceLength(def), bar_),
        noise_(def.seed),
        padLength_(Index(bar_ + 0.5f + kPadRing)) {
    // The tune: one phrase of eight eighth-notes per bar shape, drawn once, so
    // it comes back recognisably each time its section does.
    for (auto& barNotes : phrase_) {
      for (int& step : barNotes) step = noise_.Uniform() < 0.3f ? -1 : static_cast<int>(noise_.Uniform() * 4.99f);
    }
  }

  /// Every bar written and every sample handed on.
  bool finished() const { return finished_; }
  /// The next call writes a bar (the costly step) rather than hand samples on.
  bool WritesNext() const { return !w_.Pending(final_) && section_ < def_.sections.size(); }
  /// One step: hands on at most `most` final samples, `take(i, v)` for each,
  /// or writes the next bar when none is final; returns how many went.
  template <class Take>
  std::size_t Next(std::size_t most, Take&& take) {
    if (w_.Pending(final_)) return w_.Release(final_, most, take);
    if (section_ < def_.sections.size()) {
      WriteBar(def_.sections[section_], k_, barIndex_);
      ++barIndex_;
      final_ = Index(bar_ * static_cast<float>(barIndex_));
      if (++k_ == def_.sections[section_].chords.size()) {
        k_ = 0;
        ++section_;
      }
      if (section_ == def_.sections.size()) final_ = std::max(final_, w_.size());
      return 0;
    }
    if (!w_.HeadDone()) return w_.ReleaseHead(most, take);
    finished_ = true;
    return 0;
  }

 private:
  void WriteBar(const Section& section, std::size_t k, int barIndex) {
    const std::array<float, 3>& chord = def_.chords[static_cast<std::size_t>(section.chords[k]) % def_.chords.size()];
    const float at = bar_ * static_cast<float>(barIndex);
    // The pad, softened bar by bar: every chord starts silent at its bar, so
    // a filter that starts at rest there gives what one run over the whole
    // pad would.
    PadChord pad(chord, bar_, def_.padLevel, noise_);
    Biquad soft = Biquad::LowPass(def_.calm ? 1200.0f : 2200.0f, 0.7f, kRate);
    const std::size_t padFrom = Index(at);
    for (std::size_t s = 0; s < padLength_; ++s) w_.Add(padFrom + s, soft.Process(pad.Next(s)));
    if (def_.calm) {
      // The bed: a slow high bell every other beat, nothing that pushes.
      AddPluck(w_, at + beat_ * 0.5f, chord[(k * 2) % 3] + 24.0f, 0.5f, 0.05f);
      AddPluck(w_, at + beat_ * 2.5f, chord[(k * 2 + 1) % 3] + 24.0f, 0.5f, 0.04f);
      return;
    }
    const float root = chord[0] - 12.0f;
    if (section.bass) {
      const int figure[8] = {1, 0, 0, 1, 1, 0, 1, 0};
      for (int e = 0; e < 8; ++e) {
        if (!figure[e]) continue;
        const std::size_t from = Index(at + beat_ * 0.5f * static_cast<float>(e));
        const float hz = NoteHz(e == 6 && k % 2 ? root + 7.0f : root);
        Oscillator b1(hz, kRate), b2(2.0f * hz, kRate), b3(3.0f * hz, kRate);
        for (std::size_t s = 0; s < Index(0.26f); ++s) {
          const float t = At(s);
          w_.Add(from + s, (b1.Next() + 0.45f * b2.Next() + 0.2f * b3.Next()) * Hit(t, 0.0f, 0.005f, 0.2f) * 0.26f);
        }
      }
    }
    for (int q = 0; q < 4; ++q) {
      const std::size_t from = Index(at + beat_ * static_cast<float>(q));
      if (section.drums && q % 2 == 0) {
        float phase = 0.0f;
        for (std::size_t s = 0; s < Index(0.3f); ++s) {
          const float t = At(s);
          phase += kTwoPi * 55.0f * (1.0f + 1.6f * Decay(t, 0.025f)) / kRate;
          w_.Add(from + s, std::sin(phase) * Hit(t, 0.0f, 0.002f, 0.13f) * 0.42f);
        }
      } else if (section.drums) {
        Biquad snare = Biquad::BandPass(2200.0f, 0.8f, kRate);
        for (std::size_t s = 0; s < Index(0.25f); ++s) {
          const float t = At(s);
          w_.Add(from + s, snare.Process(noise_.Next()) * Hit(t, 0.0f, 0.001f, 0.07f) * 0.4f +
                            std::sin(kTwoPi * 200.0f * t) * Hit(t, 0.0f, 0.001f, 0.04f) * 0.12f);
        }
      }
      for (int half = 0; half < 2; ++half) {
        Biquad hat = Biquad::HighPass(7500.0f, 0.7f, kRate);
        const std::size_t hatAt = from + Index(beat_ * 0.5f * static_cast<float>(half));
        const float level = (half ? 0.16f : 0.1f) * (section.drums ? 1.0f : 0.5f);
        for (std::size_t s = 0; s < Index(0.05f); ++s) {
          w_.Add(hatAt + s, hat.Process(noise_.Next()) * Hit(At(s), 0.0f, 0.001f, 0.015f) * level);
        }
      }
    }
    if (section.melody > 0) {
      // Chord tones and the steps between them, in the octave above the pad.
      const float scale[5] = {chord[0], chord[1], chord[2], chord[0] + 12.0f, chord[1] + 12.0f};
      const int* steps = phrase_[k % 4];
      for (int e = 0; e < 8; ++e) {
        int step = steps[e];
        if (section.melody == 2 && step < 0 && e % 2 == 1) step = (steps[(e + 7) % 8] + 1) % 5;  // fills the gaps
        if (step < 0) continue;
        const float note = scale[step] + 24.0f;
        const float when = at + beat_ * 0.5f * static_cast<float>(e);
        AddPluck(w_, when, note, 0.18f, 0.13f);
        if (section.melody == 2) AddPluck(w_, when, note + 12.0f, 0.12f, 0.05f);  // the sparkle above
      }
    }
  }

  const PieceDef& def_;
  float beat_;
  float bar_;
  PieceWriter w_;
  NoiseSource noise_;
  int phrase_[4][8] = {};
  std::size_t padLength_;  ///< samples of a bar's pad, its filter ringing out included
  std::size_t section_ = 0;
  std::size_t k_ = 0;
  int barIndex_ = 0;
  std::size_t final_ = 0;  ///< samples before this are final
  bool finished_ = false;
};

// Writes the piece once through, handing every final sample to `take(i, v)`.
template <class Take>
void WritePiece(const PieceDef& def, Take&& take) {
  PieceBars bars(def);
  while (!bars.finished()) bars.Next(PieceLength(def), take);
}

// How a piece's written samples become its 16-bit ones. No DC: the mean
// comes out. Rounded off a little and brought up: the music sits under the
// shots, not far below everything. Brought to full scale first, the
// rounded-off piece peaks at exactly full scale; the bed, which the limiter
// leaves alone, is written at its own peak straight away. The drum hits and
// the loudest plucks are then held down, so the piece as a whole can come up
// to sit with the shots instead of under them (the gain comes back within a
// beat; the loop's seam is limited as the rest is).
constexpr float kDrive = 1.5f;
constexpr float kLimitAttack = 0.004f;
constexpr float kLimitRelease = 0.2f;

struct PieceLevel {
  float mean = 0.0f;
  float toFull = 1.0f;
  float out = 32767.0f;
  // The limiter's gain as the loop enters its first sample, and the factor
  // that brings the limited piece's loudest sample to its peak.
  float startGain = 1.0f;
  float scale = 1.0f;
  // The piece's first seconds as they enter the limiter: a stream starts
  // with them, long before the bars written after them are final.
  std::vector<std::int16_t> head;

  std::int16_t Rounded(float v) const {
    const float y = std::tanh((v - mean) * toFull * kDrive) * (1.0f / std::tanh(kDrive));
    return static_cast<std::int16_t>(std::lround(std::clamp(y, -1.0f, 1.0f) * out));
  }
  static std::int16_t Limited(const StreamLimiter& l, float scale) {
    const float v = static_cast<float>(l.delayed()) * l.gain() * scale;
    return static_cast<std::int16_t>(std::lround(std::clamp(v, -32767.0f, 32767.0f)));
  }
};

// The samples that enter the limiter, once round the loop: its first
// seconds (kept), the rest as written, and the first seconds again for the
// look-ahead at the seam, `feed(s)` for each until it returns false.
template <class Feed>
void FeedOnce(const PieceDef& def, const PieceLevel& level, Feed&& feed) {
  bool more = true;
  for (std::size_t i = 0; more && i < level.head.size(); ++i) more = feed(level.head[i]);
  const std::size_t h = level.head.size();
  const std::size_t n = PieceLength(def);
  PieceBars bars(def);
  while (more && !bars.finished()) {
    bars.Next(n, [&](std::size_t i, float v) {
      if (more && i >= h && i < n) more = feed(level.Rounded(v));  // the start comes round again: kept already
    });
  }
  for (std::size_t i = 0; more && i < level.head.size(); ++i) more = feed(level.head[i]);
}

// What a piece needs to be written as it plays, found by writing it through
// with nothing kept: once for its middle and loudest sample, once more (for
// the limited ones) for the limiter's gain at the loop's seam and its
// loudest samples, and the start of it a third time.
PieceLevel FindLevel(const PieceDef& def) {
  PieceLevel level;
  const std::size_t n = PieceLength(def);
  double sum = 0.0;
  float lo = 0.0f, hi = 0.0f;
  Buffer head(std::min(n / 2, Index(PieceWriter::kRingSeconds)), 0.0f);  // as long as the writer's held start
  float last = 0.0f;
  WritePiece(def, [&](std::size_t i, float v) {
    sum += v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    if (i == n - 1) last = v;
    if (i < head.size()) head[i] = v;
  });
  level.mean = static_cast<float>(sum / static_cast<double>(n));
  const float loudest = std::max(hi - level.mean, level.mean - lo);
  level.toFull = loudest > 1e-9f ? 1.0f / loudest : 1.0f;
  level.out = 32767.0f * (def.calm ? def.peak : 1.0f);
  level.head.reserve(head.size());
  for (float v : head) level.head.push_back(level.Rounded(v));
  if (def.calm) return level;
  const float seam = StreamLimiter::SeamGain(kRate, def.ceiling, kLimitAttack, level.Rounded(last), level.head);
  // Once round from the seam's own gain finds where the gain stands as the
  // loop comes back to its start, and the loudest limited sample of every
  // second on the way.
  const auto second = static_cast<std::size_t>(GameClips::kSampleRate);
  std::vector<float> loudestIn((n + second - 1) / second, 0.0f);
  {
    StreamLimiter once(kRate, def.ceiling, kLimitAttack, kLimitRelease, seam);
    std::size_t k = 0;
    FeedOnce(def, level, [&](std::int16_t s) {
      if (!once.Push(s)) return true;
      float& most = loudestIn[k / second];
      most = std::max(most, std::abs(static_cast<float>(once.delayed())) * once.gain());
      if (++k < n) return true;
      level.startGain = once.gain();
      return false;
    });
  }
  // The loudest is wanted from the start's own gain. Two gains run through
  // the same samples only come closer, and are the same from the first
  // sample held down below both (in the first bars with drums): run from the
  // start beside the seam's until they are the same at a second's end; past
  // there the seam's seconds give the loudest.
  StreamLimiter fromSeam(kRate, def.ceiling, kLimitAttack, kLimitRelease, seam);
  StreamLimiter fromStart(kRate, def.ceiling, kLimitAttack, kLimitRelease, level.startGain);
  float limited = 0.0f;
  std::size_t met = n;
  std::size_t k = 0;
  FeedOnce(def, level, [&](std::int16_t s) {
    fromStart.Push(s);
    if (!fromSeam.Push(s)) return true;  // the same look-ahead: both give a sample or neither
    limited = std::max(limited, std::abs(static_cast<float>(fromStart.delayed())) * fromStart.gain());
    if (++k == n) return false;
    if (k % second != 0 || fromSeam.gain() != fromStart.gain()) return true;
    met = k;
    return false;
  });
  for (std::size_t i = met / second; met < n && i < loudestIn.size(); ++i) limited = std::max(limited, loudestIn[i]);
  if (limited > 0.0f) level.scale = std::clamp(def.peak, 0.0f, 1.0f) * 32767.0f / limited;
  return level;
}

// A piece and its level, shared by its clip and every stream of it.
struct PieceData {
  PieceDef def;
  PieceLevel level;
};

// Writes a piece as it plays, round and round: its kept first seconds, then
// the piece over and over (each time through ends with the first seconds,
// which the next time round starts with). Holds the bar writer's window,
// never the piece.
class PieceStreamWriter : public SampleWriter {
 public:
  PieceStreamWriter(std::shared_ptr<const PieceData> piece, std::size_t from)
      : piece_(std::move(piece)),
        limiter_(kRate, piece_->def.ceiling, kLimitAttack, kLimitRelease, piece_->level.startGain),
        skip_(from) {}

  void Write(std::size_t room, std::vector<std::int16_t>& out) override {
    const PieceLevel& level = piece_->level;
    int bars = 0;
    while (out.size() < room) {
      if (headAt_ < level.head.size()) {
        Feed(level.head[headAt_++], out);
        continue;
      }
      if (!bars_ || bars_->finished()) bars_.emplace(piece_->def);
      if (bars_->WritesNext()) {
        // A bar at a time, so the other streams get their turn; a stream
        // started far into its piece writes on until it has something.
        if (bars > 0 && !out.empty()) return;
        ++bars;
      }
      bars_->Next(room - out.size(), [&](std::size_t, float v) { Feed(level.Rounded(v), out); });
    }
  }

 private:
  void Feed(std::int16_t s, std::vector<std::int16_t>& out) {
    std::int16_t v = s;
    if (!piece_->def.calm) {
      if (!limiter_.Push(s)) return;
      v = PieceLevel::Limited(limiter_, piece_->level.scale);
    }
    if (skip_ > 0) {
      --skip_;
      return;
    }
    out.push_back(v);
  }

  std::shared_ptr<const PieceData> piece_;
  StreamLimiter limiter_;
  std::size_t skip_;
  std::size_t headAt_ = 0;
  std::optional<PieceBars> bars_;
};

// Seconds of a piece kept written ahead of its voice: more than the sound
// output's queue takes at once, so a voice never asks for what is not there
// on a machine that keeps up.
constexpr float kStreamAheadSeconds = 1.5f;

// A piece made as it plays (clip_stream.h), its level found first.
AudioClipPtr StreamedPiece(const PieceDef& def) {
  auto piece = std::make_shared<PieceData>();
  piece->def = def;
  piece->level = FindLevel(def);
  const std::shared_ptr<const PieceData> shared = piece;
  return AudioClip::Streamed(def.name, PieceLength(def), 1, GameClips::kSampleRate, [shared](std::size_t from) {
    return OpenWrittenStream(std::make_unique<PieceStreamWriter>(shared, from), Index(kStreamAheadSeconds));
  });
}

// The same piece made whole, every sample kept.
AudioClipPtr WholePiece(const PieceDef& def) {
  // Written twice rather than held whole in floats (13 MB a minute): the
  // first time only to learn its middle and its loudest sample, the second
  // time straight into the 16-bit samples.
  double sum = 0.0;
  float lo = 0.0f, hi = 0.0f;
  WritePiece(def, [&](std::size_t, float v) {
    sum += v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  });
  const std::size_t n = PieceLength(def);
  PieceLevel level;
  level.mean = static_cast<float>(sum / static_cast<double>(n));
  const float loudest = std::max(hi - level.mean, level.mean - lo);
  level.toFull = loudest > 1e-9f ? 1.0f / loudest : 1.0f;
  level.out = 32767.0f * (def.calm ? def.peak : 1.0f);
  std::vector<std::int16_t> pcm(n);
  WritePiece(def, [&](std::size_t i, float v) { pcm[i] = level.Rounded(v); });
  if (!def.calm) LimitLooped(pcm, kRate, def.ceiling, kLimitAttack, kLimitRelease, def.peak);
  return AudioClip::FromPcm16(def.name, std::move(pcm), 1, GameClips::kSampleRate);
}

// The menu's piece: A minor, 96 beats a minute; a quiet intro, the tune, a
// brighter middle on other chords, the tune again an octave up. 30 bars, 75 s.
PieceDef MenuPiece() {
  PieceDef d;
  d.name = "music_menu";
  d.bpm = 96.0f;
  d.chords = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}, {50, 53, 57}, {52, 56, 59}};
  d.sections = {{{0, 1, 2, 3, 0, 1}, false, false, 0},
                {{0, 1, 2, 3, 0, 1, 2, 3}, true, true, 1},
                {{4, 1, 5, 0, 4, 1, 5, 5}, true, true, 0},
                {{0, 1, 2, 3, 0, 1, 2, 3}, true, true, 2}};
  d.seed = 0x3E4Eu;
  return d;
}

// The levels' piece: D minor, 108 beats a minute, steadier and more driving. 32 bars, 71 s.
PieceDef LevelPiece() {
  PieceDef d;
  d.name = "music_level";
  d.bpm = 108.0f;
  d.chords = {{50, 53, 57}, {46, 50, 53}, {48, 52, 55}, {45, 49, 52}, {53, 57, 60}, {55, 58, 62}};
  d.sections = {{{0, 0, 1, 1}, false, true, 0},
                {{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}, true, true, 1},
                {{4, 5, 1, 3, 4, 5, 1, 3}, true, true, 0},
                {{0, 1, 2, 3, 0, 1, 2, 3}, true, true, 2}};
  d.seed = 0x1E7Eu;
  // Further up than the menu's: it is ducked under every shot, and its intro has no drums.
  d.ceiling = 0.25f;
  d.peak = 0.65f;
  return d;
}

// The bed under the result screens: the menu's chords as a soft pad with a
// slow bell, 4 bars, 10 s, looping.
PieceDef BedPiece() {
  PieceDef d;
  d.name = "music_bed";
  d.bpm = 96.0f;
  d.chords = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
  d.sections = {{{0, 1, 2, 3}, false, false, 0}};
  d.seed = 0xBEDu;
  d.padLevel = 0.06f;
  d.calm = true;
  d.peak = 0.6f;
  return d;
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

// The guns of the shop, each with its own voice: the bought rifles lighter
// and snappier or heavier and deeper than the free one, the automatic
// shotgun tighter and quicker than the pump.
std::vector<std::pair<std::string, GameClips::ShotVoice>> GunVoices() {
  GameClips::ShotVoice bolt;
  bolt.seed = 0x51F1Eu;
  GameClips::ShotVoice marksman = bolt;
  marksman.crackHz = 3000.0f;
  marksman.snapHz = 2300.0f;
  marksman.bodyTau = 0.08f;
  marksman.thumpLevel = 0.4f;
  marksman.pitch = 1.1f;
  marksman.seed = 0x3A75u;
  GameClips::ShotVoice heavy = bolt;
  heavy.length = 1.7f;
  heavy.snapHz = 1400.0f;
  heavy.crackLevel = 1.5f;
  heavy.bodyTau = 0.14f;
  heavy.bodyLevel = 0.85f;
  heavy.thumpHz = 55.0f;
  heavy.thumpTau = 0.11f;
  heavy.thumpLevel = 0.5f;
  heavy.tailTau = 0.6f;
  heavy.tailLevel = 0.4f;
  heavy.drive = 2.0f;
  heavy.pitch = 0.85f;
  heavy.seed = 0x4EA7u;
  GameClips::ShotVoice pump;
  pump.length = 1.6f;
  pump.crackHz = 2000.0f;
  pump.crackLevel = 1.1f;
  pump.crackTau = 0.006f;
  pump.snapHz = 1500.0f;
  pump.snapTau = 0.05f;
  pump.snapLevel = 1.7f;
  pump.bodyFromHz = 2400.0f;
  pump.bodyToHz = 260.0f;
  pump.bodyTau = 0.13f;
  pump.bodyLevel = 1.0f;
  pump.thumpHz = 60.0f;
  pump.thumpTau = 0.09f;
  pump.thumpLevel = 0.45f;
  pump.tailTau = 0.6f;
  pump.tailLevel = 0.45f;
  pump.drive = 2.2f;
  pump.seed = 0x5406Bu;
  GameClips::ShotVoice automatic = pump;
  automatic.length = 1.3f;
  automatic.snapHz = 1700.0f;
  automatic.bodyTau = 0.11f;
  automatic.tailTau = 0.45f;
  automatic.pitch = 1.12f;
  automatic.seed = 0xA070u;
  return {{"Bolt Rifle", bolt}, {"Marksman Rifle", marksman}, {"Heavy Rifle", heavy},
          {"Pump Shotgun", pump}, {"Auto Shotgun", automatic}};
}

std::string ClipName(std::string gun) {
  for (char& c : gun) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return gun;
}

}  // namespace

GameClips::GameClips() {
  for (const auto& [gun, voice] : GunVoices()) {
    GunSet set;
    set.gun = gun;
    set.category = gun.find("Shotgun") != std::string::npos ? 1 : 0;
    const std::string base = ClipName(gun);
    for (int k = 0; k < kShotVariants; ++k) {
      set.shots.push_back(Later(base + "_shot_" + std::to_string(k + 1),
                                [base, v = voice, k] { return Shot(base + "_shot", v, k); }));
    }
    const float pitch = voice.pitch;
    const std::uint32_t seed = voice.seed ^ 0xC1C1Eu;
    if (set.category == 0) {
      set.cycle = Later(base + "_bolt", [base, pitch, seed] { return BoltCycle(base + "_bolt", pitch, seed); });
    } else {
      set.cycle = Later(base + "_pump", [base, pitch, seed] { return PumpRack(base + "_pump", pitch, seed); });
    }
    guns.push_back(std::move(set));
  }
  rifleShot = guns[0].shots[0];
  shotgunBlast = guns[3].shots[0];
  scopeIn = Later("scope_in", [] { return ScopeSound("scope_in", true); });
  scopeOut = Later("scope_out", [] { return ScopeSound("scope_out", false); });
  emptyClick = Later("empty_click", EmptyClick);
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
  menuMusic = Later("music_menu", [] { return StreamedPiece(MenuPiece()); });
  levelMusic = Later("music_level", [] { return StreamedPiece(LevelPiece()); });
  musicBed = Later("music_bed", [] { return StreamedPiece(BedPiece()); });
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
  // Made on a thread of their own, in the order a player meets them, so the
  // first menu frame waits for none and a sound is rarely asked for before
  // it is there (one that is, is made next on the thread kept for clips
  // somebody waits for: audio_clip.h): the menu's click; then what a level
  // needs from its first shot (a level can start within seconds, or straight
  // from the command line): the free guns, the sights, the hits and the
  // points; then the music (waited for without stalling: music_player.h),
  // then the rest.
  std::vector<AudioClipPtr> order = {buttonClick};
  for (const GunSet* set : {&guns[0], &guns[3]}) {
    order.insert(order.end(), set->shots.begin(), set->shots.end());
    order.push_back(set->cycle);
  }
  order.insert(order.end(), {scopeIn, scopeOut, emptyClick, glassBreak, woodCrack, steelRing, bodyThud, scoreCue,
                             explosion, weaponSwitch, menuMusic, levelMusic, musicBed, success, failure});
  // The rest (a made clip is passed over), but for the guns bought in the
  // shop: their sounds are made when a level puts one in the player's hands
  // (GunSounds), and a run that never does keeps none of them (1.8 MB).
  std::vector<AudioClipPtr> bought;
  for (const GunSet& set : guns) {
    if (&set == &guns[0] || &set == &guns[3]) continue;
    bought.insert(bought.end(), set.shots.begin(), set.shots.end());
    bought.push_back(set.cycle);
  }
  for (const AudioClipPtr& clip : All()) {
    if (std::find(bought.begin(), bought.end(), clip) == bought.end()) order.push_back(clip);
  }
  maker_ = std::thread([this, order = std::move(order)] {
    for (const AudioClipPtr& clip : order) {
      if (closing_.load()) return;  // the program is ending: what is not made yet is not needed
      clip->Prepare();
    }
  });
}

GameClips::~GameClips() {
  closing_.store(true);
  if (maker_.joinable()) maker_.join();
}

AudioClipPtr GameClips::WholeMusic(std::string_view name) {
  for (const PieceDef& def : {MenuPiece(), LevelPiece(), BedPiece()}) {
    if (def.name == name) return WholePiece(def);
  }
  return nullptr;
}

const GameClips& GameClips::Shared() {
  static const GameClips clips;
  return clips;
}

std::vector<AudioClipPtr> GameClips::All() const {
  std::vector<AudioClipPtr> all = {buttonClick, glassBreak, explosion, steelRing, woodCrack, bodyThud, scoreCue,
                                   weaponSwitch, success, failure, menuMusic, levelMusic, musicBed,
                                   scopeIn, scopeOut, emptyClick};
  for (const GunSet& set : guns) {
    all.insert(all.end(), set.shots.begin(), set.shots.end());
    all.push_back(set.cycle);
  }
  for (const auto* list : {&footsteps, &voiceStay, &voiceFollow, &voiceJoke, &voiceTaunts, &voiceAlerts}) {
    all.insert(all.end(), list->begin(), list->end());
  }
  return all;
}

const GameClips::GunSet& GameClips::GunSounds(std::string_view gun, int category) const {
  const GunSet* found = nullptr;
  for (const GunSet& set : guns) {
    if (set.gun == gun) found = &set;
  }
  const int wanted = category == 0 ? 0 : 1;
  for (const GunSet& set : guns) {
    if (!found && set.category == wanted) found = &set;
  }
  if (!found) found = &guns.front();
  // A gun bought from the shop is made late in the order: whoever asks for
  // its sounds (a level putting it in the player's hands) has them made next.
  for (const AudioClipPtr& shot : found->shots) AudioClip::MakeSoon(shot);
  AudioClip::MakeSoon(found->cycle);
  return *found;
}

AudioClipPtr GameClips::Find(std::string_view name) const {
  for (const AudioClipPtr& clip : All()) {
    if (clip && clip->name() == name) return clip;
  }
  return nullptr;
}

}  // namespace marksman
