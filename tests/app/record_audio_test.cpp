// --record-audio through the real program: a scripted run of the first level,
// one shot that breaks a bottle and one into the sky, written by the sound
// output itself; the file is as long as the run, never clips, and the hit is
// plainly brighter than the miss.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/synth.h"
#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

struct Wave {
  int rate = 0;
  int channels = 0;
  std::vector<float> mono;  ///< the channels averaged, -1..1
  int peak = 0;             ///< largest sample magnitude of any channel, 0..32768
};

std::uint32_t Le(const char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// A 16-bit PCM WAV file, chunk by chunk.
std::optional<Wave> ReadWave(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return std::nullopt;
  Wave w;
  int bits = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = std::min<std::size_t>(Le(&bytes[at + 4], 4), bytes.size() - at - 8);
    const char* body = &bytes[at + 8];
    if (id == "fmt " && size >= 16) {
      w.channels = static_cast<int>(Le(body + 2, 2));
      w.rate = static_cast<int>(Le(body + 4, 4));
      bits = static_cast<int>(Le(body + 14, 2));
    } else if (id == "data" && bits == 16 && w.channels > 0) {
      const std::size_t frames = size / (2u * static_cast<std::size_t>(w.channels));
      w.mono.resize(frames);
      for (std::size_t f = 0; f < frames; ++f) {
        float sum = 0.0f;
        for (int c = 0; c < w.channels; ++c) {
          std::int16_t s;
          std::memcpy(&s, body + 2 * (f * static_cast<std::size_t>(w.channels) + static_cast<std::size_t>(c)), 2);
          w.peak = std::max(w.peak, std::abs(int(s)));
          sum += static_cast<float>(s) / 32768.0f;
        }
        w.mono[f] = sum / static_cast<float>(w.channels);
      }
    }
    at += 8 + size + (size & 1u);
  }
  if (w.rate == 0 || w.mono.empty()) return std::nullopt;
  return w;
}

// dBFS of the 3-10 kHz band over `seconds` from `from`.
double BandLevel(const Wave& w, std::size_t from, float seconds) {
  const float rate = static_cast<float>(w.rate);
  platform::synth::Biquad hp1 = platform::synth::Biquad::HighPass(3000.0f, 0.7f, rate);
  platform::synth::Biquad hp2 = platform::synth::Biquad::HighPass(3000.0f, 0.7f, rate);
  platform::synth::Biquad lp1 = platform::synth::Biquad::LowPass(10000.0f, 0.7f, rate);
  platform::synth::Biquad lp2 = platform::synth::Biquad::LowPass(10000.0f, 0.7f, rate);
  const std::size_t to = std::min(w.mono.size(), from + static_cast<std::size_t>(seconds * rate));
  double energy = 0.0;
  for (std::size_t i = from; i < to; ++i) {
    const float v = lp2.Process(lp1.Process(hp2.Process(hp1.Process(w.mono[i]))));
    energy += double(v) * v;
  }
  return 10.0 * std::log10(energy / double(std::max<std::size_t>(1, to - from)) + 1e-12);
}

// Where the shots start: the first sample above 60% of the file's peak, and
// each later one at least `gap` seconds after the one before.
std::vector<std::size_t> Onsets(const Wave& w, float gap) {
  float loudest = 0.0f;
  for (float v : w.mono) loudest = std::max(loudest, std::abs(v));
  std::vector<std::size_t> out;
  const auto gapSamples = static_cast<std::size_t>(gap * static_cast<float>(w.rate));
  for (std::size_t i = 0; i < w.mono.size(); ++i) {
    if (std::abs(w.mono[i]) < 0.6f * loudest) continue;
    if (!out.empty() && i < out.back() + gapSamples) continue;
    out.push_back(i);
  }
  return out;
}

TEST(RecordAudioTest, AScriptedRunIsWrittenAsHeardAndTheHitOutshinesTheMiss) {
  TempDir save;
  const std::filesystem::path wav = save.path() / "run.wav";
  // One bottle broken, then the view turned to the sky and a shot there.
  // Past the level's intro first: shots fired under it reach nothing.
  const std::string script =
      "wait-active PlayButton\nclick PlayButton\nwait 2.5\naim-next\nfire 0.3\nwait 2.5\ndump\n"
      "drag SwipeHandle 0 900 0.5\nfire 0.3\nwait 2.5\ndump\nquit\n";
  const ProcessResult r = RunMarksman({"--headless", "--offline", "--level", "0", "--save-dir", save.path().string(),
                                       "--record-audio", wav.string(), "--script", "-"},
                                      script);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<nlohmann::json> dumps = Dumps(r);
  ASSERT_EQ(dumps.size(), 2u);
  ASSERT_NE(dumps[0]["texts"]["scoreText"], "0/25") << "the first shot broke a bottle";
  ASSERT_EQ(dumps[1]["texts"]["scoreText"], dumps[0]["texts"]["scoreText"]) << "the second missed";
  const double runSeconds = dumps.back()["realTime"].get<double>();

  const std::optional<Wave> w = ReadWave(wav);
  ASSERT_TRUE(w.has_value()) << "no readable WAV at " << wav;
  EXPECT_EQ(w->rate, 44100);
  EXPECT_EQ(w->channels, 2);
  const double seconds = static_cast<double>(w->mono.size()) / w->rate;
  EXPECT_GE(seconds, runSeconds - 0.2) << "paced to real time: the whole run is in the file";
  EXPECT_LT(seconds, runSeconds + 5.0) << "and not much more than the start-up before it";
  EXPECT_LT(w->peak, 32767) << "nothing clips";

  const std::vector<std::size_t> shots = Onsets(*w, 1.5f);
  ASSERT_EQ(shots.size(), 2u) << "the hit and the miss";
  const double hit = BandLevel(*w, shots[0], 0.5f);
  const double miss = BandLevel(*w, shots[1], 0.5f);
  RecordProperty("hit_3_10k_dBFS", std::to_string(hit));
  RecordProperty("miss_3_10k_dBFS", std::to_string(miss));
  RecordProperty("peak", std::to_string(w->peak));
  EXPECT_GT(hit - miss, 3.0) << "hit " << hit << " dBFS, miss " << miss << " dBFS in 3-10 kHz";
}

}  // namespace
}  // namespace marksman::testing
