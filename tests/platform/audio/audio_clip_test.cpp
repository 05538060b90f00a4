// Clips: data that makes a sound, data that does not, and the game's own clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstring>
#include <span>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "assets/game_clips.h"
#include "first_person/gun_cycle.h"
#include "platform/audio/synth.h"
#include "platform/core/log.h"

namespace marksman::platform {
namespace {

// A WAV file in memory: `format` 1 (integer) or 3 (float).
std::vector<std::uint8_t> Wav(int format, int channels, int rate, int bits, const std::vector<std::uint8_t>& pcm) {
  std::vector<std::uint8_t> out;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  tag("RIFF");
  u32(static_cast<std::uint32_t>(36 + pcm.size()));
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(static_cast<std::uint16_t>(format));
  u16(static_cast<std::uint16_t>(channels));
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate * channels * bits / 8));
  u16(static_cast<std::uint16_t>(channels * bits / 8));
  u16(static_cast<std::uint16_t>(bits));
  tag("data");
  u32(static_cast<std::uint32_t>(pcm.size()));
  out.insert(out.end(), pcm.begin(), pcm.end());
  return out;
}

std::vector<std::uint8_t> Pcm16(const std::vector<std::int16_t>& s) {
  std::vector<std::uint8_t> out(s.size() * 2);
  std::memcpy(out.data(), s.data(), out.size());
  return out;
}

TEST(AudioClip, DecodesIntegerAndFloatWav) {
  const std::vector<std::int16_t> stereo = {100, -100, 32767, -32768, 5, 6};
  AudioClipPtr a = AudioClip::DecodeWav("stereo", Wav(1, 2, 11025, 16, Pcm16(stereo)));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->channels(), 2);
  EXPECT_EQ(a->sampleRate(), 11025);
  EXPECT_EQ(a->frames(), 3u);
  EXPECT_EQ(a->samples(), stereo);
  EXPECT_NEAR(a->length(), 3.0f / 11025.0f, 1e-9f);

  const std::vector<float> f = {0.5f, -1.0f, 2.0f};
  std::vector<std::uint8_t> bytes(f.size() * 4);
  std::memcpy(bytes.data(), f.data(), bytes.size());
  AudioClipPtr b = AudioClip::DecodeWav("float", Wav(3, 1, 8000, 32, bytes));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->samples(), (std::vector<std::int16_t>{16384, -32767, 32767}));  // too loud is clipped

  AudioClipPtr c = AudioClip::DecodeWav("8bit", Wav(1, 1, 8000, 8, {128, 255, 0}));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->samples(), (std::vector<std::int16_t>{0, 127 * 256, -128 * 256}));
  EXPECT_NE(a->id(), b->id());
}

TEST(AudioClip, DataThatMakesNoSoundIsLoggedAndGivesNoClip) {
  const std::vector<float> tone(100, 0.1f);
  const std::vector<std::int16_t> pcm(100, 1);
  std::vector<float> withNan = tone;
  withNan[7] = std::nanf("");
  std::vector<std::uint8_t> cut = Wav(1, 1, 8000, 16, Pcm16(pcm));
  cut.resize(30);  // inside the format chunk
  std::vector<std::uint8_t> headerOnly = Wav(1, 1, 8000, 16, {});
  headerOnly.resize(36);  // the format chunk and nothing after it
  struct Case {
    const char* what;
    AudioClipPtr clip;
    const char* logged;
  };
  const Case cases[] = {
      {"zero channels", AudioClip::FromFloat("a", tone, 0, 8000), "0 channels, must be 1 or 2"},
      {"three channels", AudioClip::FromPcm16("b", pcm, 3, 8000), "3 channels"},
      {"no sample rate", AudioClip::FromPcm16("c", pcm, 1, 0), "sample rate 0 Hz"},
      {"no samples", AudioClip::FromFloat("d", {}, 1, 8000), "no samples"},
      {"uneven stereo", AudioClip::FromPcm16("e", std::vector<std::int16_t>(5, 0), 2, 8000), "do not fill"},
      {"not a number", AudioClip::FromFloat("f", withNan, 1, 8000), "sample 7 is not a number"},
      {"not a WAV", AudioClip::DecodeWav("g", std::vector<std::uint8_t>(40, 7)), "not a RIFF WAVE file"},
      {"cut short", AudioClip::DecodeWav("h", cut), "format chunk is cut short"},
      {"WAV of no channels", AudioClip::DecodeWav("i", Wav(1, 0, 8000, 16, Pcm16(pcm))), "0 channels"},
      {"compressed WAV", AudioClip::DecodeWav("j", Wav(2, 1, 8000, 4, Pcm16(pcm))), "not 8/16-bit integer"},
      {"WAV without data", AudioClip::DecodeWav("k", headerOnly), "no data chunk"},
  };
  const std::vector<std::string> log = RecentLog(200);
  for (const Case& c : cases) {
    EXPECT_EQ(c.clip, nullptr) << c.what;
    const bool found = std::any_of(log.begin(), log.end(), [&](const std::string& l) {
      return l.find(c.logged) != std::string::npos && l.find("stays silent") != std::string::npos;
    });
    EXPECT_TRUE(found) << c.what << ": no log line with \"" << c.logged << "\"";
  }
}

// The game's clips are made by their own thread or by whoever plays one
// first: several threads asking at once all get the one making.
TEST(ThreadsAudioClip, ADeferredClipIsMadeOnceForEveryoneWhoAsks) {
  std::atomic<int> made{0};
  const std::vector<float> tone(2205, 0.5f);
  AudioClipPtr clip = AudioClip::Deferred("tone", [&] {
    made.fetch_add(1);
    return AudioClip::FromFloat("tone", tone, 1, 22050);
  });
  EXPECT_EQ(made.load(), 0) << "nothing is made before it is asked for";
  EXPECT_EQ(clip->name(), "tone");
  std::vector<std::thread> askers;
  std::atomic<int> right{0};
  for (int i = 0; i < 4; ++i) {
    askers.emplace_back([&] {
      if (clip->frames() == 2205 && clip->samples().size() == 2205 && std::abs(clip->length() - 0.1f) < 1e-4f) ++right;
    });
  }
  for (auto& t : askers) t.join();
  EXPECT_EQ(made.load(), 1);
  EXPECT_EQ(right.load(), 4);
}

TEST(AudioClip, ADeferredClipWhoseMakingFailsIsSilent) {
  AudioClipPtr clip = AudioClip::Deferred("broken", [] { return AudioClipPtr(); });
  EXPECT_EQ(clip->frames(), 0u);
  EXPECT_EQ(clip->length(), 0.0f);
  EXPECT_TRUE(clip->samples().empty());
}

// Energy of `s` after a second-order filter, as a share of the clip's own energy.
double Share(const std::vector<std::int16_t>& s, synth::Biquad filter) {
  double all = 0.0, kept = 0.0;
  for (std::int16_t v : s) {
    const double x = v / 32768.0;
    const double y = filter.Process(static_cast<float>(x));
    all += x * x;
    kept += y * y;
  }
  return all > 0.0 ? kept / all : 0.0;
}

// A quiet, busy signal (-0.3..0.3) from the synth's own noise.
void NoiseSourceForTest(std::vector<float>& s) {
  synth::NoiseSource noise(0x11u);
  for (float& v : s) v = 0.3f * noise.Next();
}

// `frames` samples of a stream from where it was opened, `piece` at a time,
// waiting for its writer; fewer (and a failure) if it stops giving them for
// ten seconds.
std::vector<std::int16_t> ReadStream(ClipStream& stream, std::size_t frames, std::size_t piece = 4410) {
  std::vector<std::int16_t> out(frames);
  std::size_t at = 0;
  auto lastGiven = std::chrono::steady_clock::now();
  while (at < frames) {
    const std::size_t n = std::min(piece, frames - at);
    if (stream.Read(std::span<std::int16_t>(out.data() + at, n))) {
      at += n;
      lastGiven = std::chrono::steady_clock::now();
      continue;
    }
    if (std::chrono::steady_clock::now() - lastGiven > std::chrono::seconds(10)) {
      ADD_FAILURE() << "the stream stopped giving samples at " << at;
      out.resize(at);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return out;
}

// A clip's samples: those it keeps, or a streamed one's once round.
std::vector<std::int16_t> SamplesOf(const AudioClip& clip) {
  if (!clip.streamed()) return clip.samples();
  return ReadStream(*clip.OpenStream(0), clip.frames());
}

// Counts on from `next`, at most 300 samples a turn.
class CountingWriter : public SampleWriter {
 public:
  explicit CountingWriter(int next) : next_(next) {}
  void Write(std::size_t room, std::vector<std::int16_t>& out) override {
    for (std::size_t i = 0; i < std::min<std::size_t>(room, 300); ++i) out.push_back(static_cast<std::int16_t>(next_++));
  }

 private:
  int next_;
};

// Streams share one writer thread: each is written ahead in order, no
// further than its ring, and one let go of leaves the others going. The
// bed's stream, the game's own writer, runs beside them.
TEST(ThreadsClipStream, StreamsAreWrittenAheadInOrderAndLetGoOfWithoutWaiting) {
  std::unique_ptr<ClipStream> a = OpenWrittenStream(std::make_unique<CountingWriter>(0), 1000);
  std::unique_ptr<ClipStream> b = OpenWrittenStream(std::make_unique<CountingWriter>(20000), 1000);
  std::unique_ptr<ClipStream> bed = GameClips::Shared().musicBed->OpenStream(0);
  ASSERT_NE(bed, nullptr);
  auto counts = [](const std::vector<std::int16_t>& got, int from) {
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (got[i] != from + int(i)) return false;
    }
    return true;
  };
  EXPECT_TRUE(counts(ReadStream(*a, 3000, 250), 0));
  EXPECT_TRUE(counts(ReadStream(*b, 2500, 250), 20000));
  std::vector<std::int16_t> tooMuch(1001);
  EXPECT_FALSE(a->Read(tooMuch)) << "never more than the ring holds";
  a.reset();
  EXPECT_TRUE(counts(ReadStream(*b, 5000, 250), 22500));
  EXPECT_EQ(ReadStream(*bed, GameClips::kSampleRate / 2).size(), std::size_t(GameClips::kSampleRate / 2));
}

// The limiter under the music and the shots: nothing passes the ceiling, the
// gain is already down when a spike comes and eases back after it, what is
// far from a spike is left alone, and a looping clip's spike at its start
// holds its end down too (the seam stays smooth).
TEST(Synth, TheLimiterHoldsPeaksUnderItsCeilingWithoutSteps) {
  const float rate = 1000.0f;
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "once");
    std::vector<float> s(2000, 0.2f);
    for (std::size_t i = 0; i < s.size(); i += 2) s[i] = -0.2f;
    s[0] = 1.0f;
    s[1000] = -0.9f;
    std::vector<float> limited = s;
    synth::Limit(limited, rate, 0.5f, 0.01f, 0.05f, loop);
    for (float v : limited) EXPECT_LE(std::abs(v), 0.5f + 1e-6f);
    EXPECT_FLOAT_EQ(limited[1000], -0.5f);
    EXPECT_LT(std::abs(limited[998]), 0.2f) << "down before the spike";
    EXPECT_LT(std::abs(limited[1010]), 0.2f) << "coming back after it";
    EXPECT_NEAR(std::abs(limited[1600]), 0.2f, 1e-4f) << "left alone far from any spike";
    for (std::size_t i = 2; i + 1 < s.size(); ++i) {
      if (i == 1000 || i == 999 || i == 1001) continue;
      const float g0 = limited[i - 1] / s[i - 1], g1 = limited[i] / s[i];
      EXPECT_LE(std::abs(g1 - g0), 0.11f) << "the gain moves smoothly at " << i;
    }
    if (loop) {
      EXPECT_LT(std::abs(limited.back()), 0.2f) << "the end is held down for the start's spike";
    } else {
      EXPECT_NEAR(std::abs(limited.back()), 0.2f, 1e-4f);
    }
  }
}

// The music is limited as 16-bit samples with a small look-ahead window: it
// gives Limit's gains, spikes at the loop's start and end included, and
// brings the loudest sample to the peak asked for.
TEST(Synth, TheLimiterOn16BitSamplesGivesTheSameGainsRoundTheLoop) {
  const float rate = 1000.0f;
  std::vector<float> s(3000);
  NoiseSourceForTest(s);
  s[0] = 1.0f;       // at the start: the end is held down for it
  s[1500] = -0.95f;
  s[2995] = 0.9f;    // at the end: its look-ahead runs into the start
  std::vector<std::int16_t> pcm(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) pcm[i] = static_cast<std::int16_t>(std::lround(s[i] * 32767.0f));
  std::vector<float> expected(pcm.size());
  for (std::size_t i = 0; i < pcm.size(); ++i) expected[i] = pcm[i] / 32767.0f;
  synth::Limit(expected, rate, 0.4f, 0.01f, 0.05f, true);
  synth::Normalize(expected, 0.7f);
  synth::LimitLooped(pcm, rate, 0.4f, 0.01f, 0.05f, 0.7f);
  int worst = 0, loudest = 0;
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    worst = std::max(worst, std::abs(int(pcm[i]) - int(std::lround(expected[i] * 32767.0f))));
    loudest = std::max(loudest, std::abs(int(pcm[i])));
  }
  EXPECT_LE(worst, 2);
  EXPECT_NEAR(loudest, 0.7f * 32767.0f, 1.0f);
}

TEST(GameClips, EveryClipIsMadeAndSoundsLikeSomething) {
  const GameClips& clips = GameClips::Shared();
  const std::vector<AudioClipPtr> all = clips.All();
  ASSERT_EQ(all.size(), 16u + 5u * (GameClips::kShotVariants + 1u) + 4u + 2u + 2u + 2u + 3u + 3u);
  for (const AudioClipPtr& clip : all) {
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->sampleRate(), GameClips::kSampleRate) << clip->name();
    EXPECT_EQ(clip->channels(), 1) << clip->name();
    EXPECT_EQ(clips.Find(clip->name()), clip) << clip->name();
    // Loud enough to hear, and never a flat line.
    double energy = 0.0, sum = 0.0;
    int peak = 0;
    const std::vector<std::int16_t> samples = SamplesOf(*clip);
    for (std::int16_t s : samples) {
      energy += double(s) * s;
      sum += s;
      peak = std::max(peak, std::abs(int(s)));
    }
    const double n = double(samples.size());
    const double rms = std::sqrt(energy / n) / 32768.0;
    EXPECT_GT(peak, 16000) << clip->name();
    EXPECT_GT(rms, 0.01) << clip->name();
    // No offset: the mean sits at the middle.
    EXPECT_LT(std::abs(sum / n) / 32768.0, 0.002) << clip->name();
  }
  EXPECT_EQ(clips.Find("no_such_clip"), nullptr);

  // Shots and the hits heard at the gun start at once: the loudest moment is in the first 20 ms.
  for (const AudioClipPtr& shot : {clips.rifleShot, clips.shotgunBlast, clips.steelRing, clips.woodCrack, clips.bodyThud}) {
    const auto& s = shot->samples();
    const auto loudest = std::max_element(s.begin(), s.end(), [](std::int16_t a, std::int16_t b) {
      return std::abs(int(a)) < std::abs(int(b));
    });
    EXPECT_LT(std::distance(s.begin(), loudest), GameClips::kSampleRate / 50) << shot->name();
    // ... and die away: the last tenth is far quieter than the first.
    EXPECT_LT(std::abs(int(s[s.size() - s.size() / 10])), 3000) << shot->name();
  }
  EXPECT_GT(clips.shotgunBlast->length(), clips.rifleShot->length());
  EXPECT_LT(clips.buttonClick->length(), 0.1f);
}

TEST(GameClips, NoClipStartsOrEndsWithAStep) {
  const GameClips& clips = GameClips::Shared();
  for (const AudioClipPtr& clip : clips.All()) {
    if (clip == clips.menuMusic || clip == clips.levelMusic || clip == clips.musicBed) continue;  // loops: their seam is checked below
    const auto& s = clip->samples();
    EXPECT_LT(std::abs(int(s.front())), 330) << clip->name();
    EXPECT_LT(std::abs(int(s.back())), 330) << clip->name();
  }
  // The explosion's echo of its first half second ends at 0.85 s: no step
  // there steeper than the rumble running into it (it once jumped by half
  // its scale there).
  const auto& e = clips.explosion->samples();
  auto steepest = [&](float from, float to) {
    int most = 0;
    for (auto i = std::size_t(from * GameClips::kSampleRate); i < std::size_t(to * GameClips::kSampleRate); ++i) {
      most = std::max(most, std::abs(int(e[i]) - int(e[i - 1])));
    }
    return most;
  };
  EXPECT_LE(steepest(0.845f, 0.855f), 2 * steepest(0.80f, 0.84f) + 40);
}

TEST(GameClips, EveryGunCracksHasItsOwnVariantsAndItsActionCycle) {
  const GameClips& clips = GameClips::Shared();
  ASSERT_EQ(clips.guns.size(), 5u);
  const float rate = float(GameClips::kSampleRate);
  for (const GameClips::GunSet& gun : clips.guns) {
    SCOPED_TRACE(gun.gun);
    EXPECT_EQ(&clips.GunSounds(gun.gun, gun.category), &gun);
    ASSERT_EQ(gun.shots.size(), std::size_t(GameClips::kShotVariants));
    for (const AudioClipPtr& shot : gun.shots) {
      const auto& s = shot->samples();
      // A crack as well as a body: a good share above 1 kHz, and through a
      // phone speaker's 500 Hz high-pass most of the shot is still there
      // (the old shots lost 4.9 dB, rifle, and 6.9 dB, shotgun).
      // (A shotgun's boom is darker than a rifle's crack.)
      const bool rifle = gun.category == 0;
      EXPECT_GT(Share(s, synth::Biquad::HighPass(1000.0f, 0.7f, rate)), rifle ? 0.3 : 0.2) << shot->name();
      EXPECT_GT(10.0 * std::log10(Share(s, synth::Biquad::HighPass(500.0f, 0.7f, rate))), rifle ? -4.0 : -4.5)
          << shot->name();
      // The echoes fade out where they end (0.35, 0.61 and 0.96 s into a shot):
      // no step there steeper than the tail running into it.
      auto steepest = [&](float from, float to) {
        int most = 0;
        for (auto i = std::size_t(from * rate); i < std::size_t(to * rate); ++i) {
          most = std::max(most, std::abs(int(s[i]) - int(s[i - 1])));
        }
        return most;
      };
      for (float end : {0.17f + 0.18f, 0.43f + 0.18f, 0.78f + 0.18f}) {
        EXPECT_LE(steepest(end - 0.002f, end + 0.002f), 2 * steepest(end - 0.03f, end - 0.005f) + 40)
            << shot->name() << " at " << end << " s";
      }
    }
    // The variants are not copies: any two differ over the first 100 ms.
    for (std::size_t a = 0; a < gun.shots.size(); ++a) {
      for (std::size_t b = a + 1; b < gun.shots.size(); ++b) {
        const auto& x = gun.shots[a]->samples();
        const auto& y = gun.shots[b]->samples();
        double diff = 0.0, energy = 0.0;
        for (std::size_t i = 0; i < std::size_t(0.1f * rate); ++i) {
          diff += std::pow(double(x[i]) - y[i], 2.0);
          energy += double(x[i]) * x[i];
        }
        EXPECT_GT(diff, 0.2 * energy) << a << " and " << b;
      }
    }
    // The bolt or pump fits its time in the view model's cycle.
    const float length = gun.category == 0 ? gun_cycle::kBoltLength : gun_cycle::kPumpLength;
    EXPECT_GT(gun.cycle->length(), length);
    EXPECT_LT(gun.cycle->length(), length + 0.15f);
  }
  // Each bought gun sounds its own, not the free one's.
  EXPECT_NE(clips.guns[0].shots[0]->samples(), clips.guns[1].shots[0]->samples());
  EXPECT_EQ(clips.GunSounds("A gun nobody sells", 1).gun, "Pump Shotgun");
  EXPECT_EQ(clips.GunSounds("A gun nobody sells", 0).gun, "Bolt Rifle");
}

TEST(GameClips, MusicPiecesRunOverAMinuteAndLoopWithoutASeam) {
  const GameClips& clips = GameClips::Shared();
  for (const AudioClipPtr& piece : {clips.menuMusic, clips.levelMusic}) {
    EXPECT_GE(piece->length(), 60.0f) << piece->name();
    const std::vector<std::int16_t> m = SamplesOf(*piece);
    ASSERT_EQ(m.size(), piece->frames());
    EXPECT_LT(std::abs(int(m.back()) - int(m.front())), 2500) << piece->name();
    // Not all in the shot's low band: the tune and the hats give it some top
    // (a pad alone had 2% of its energy above 1 kHz).
    EXPECT_GT(Share(m, synth::Biquad::HighPass(1000.0f, 0.7f, float(GameClips::kSampleRate))), 0.03) << piece->name();
  }
  EXPECT_NE(clips.menuMusic->frames(), clips.levelMusic->frames());
  const std::vector<std::int16_t> bed = SamplesOf(*clips.musicBed);
  EXPECT_LT(std::abs(int(bed.back()) - int(bed.front())), 2500);
}

// The music keeps no samples: it is written as it plays, and what its
// stream gives is the piece made whole, from the start, round the seam into
// the next time through, and from a stream opened just before the seam.
TEST(GameClips, MusicIsWrittenAsItPlaysAndGivesTheWholePiecesSamples) {
  const GameClips& clips = GameClips::Shared();
  const auto rate = std::size_t(GameClips::kSampleRate);
  for (const AudioClipPtr& piece : {clips.menuMusic, clips.levelMusic, clips.musicBed}) {
    SCOPED_TRACE(piece->name());
    EXPECT_TRUE(piece->streamed());
    EXPECT_TRUE(piece->samples().empty());
    const AudioClipPtr whole = GameClips::WholeMusic(piece->name());
    ASSERT_NE(whole, nullptr);
    const std::vector<std::int16_t>& w = whole->samples();
    const std::size_t n = w.size();
    ASSERT_EQ(piece->frames(), n);
    auto worst = [&](const std::vector<std::int16_t>& got, std::size_t from) {
      int most = 0;
      for (std::size_t i = 0; i < got.size(); ++i) most = std::max(most, std::abs(int(got[i]) - int(w[(from + i) % n])));
      return most;
    };
    const std::vector<std::int16_t> round = ReadStream(*piece->OpenStream(0), n + 3 * rate);
    ASSERT_EQ(round.size(), n + 3 * rate);
    EXPECT_LE(worst(round, 0), 3);
    const std::size_t late = n - rate;
    const std::vector<std::int16_t> nearEnd = ReadStream(*piece->OpenStream(late), 2 * rate);
    EXPECT_LE(worst(nearEnd, late), 3);
    EXPECT_NE(round[late], round[late + rate]) << "not a flat line";
  }
  EXPECT_EQ(GameClips::WholeMusic("rifle_shot"), nullptr);
}

}  // namespace
}  // namespace marksman::platform
