// The real sound path through OpenAL Soft. The test runner sets
// ALSOFT_DRIVERS=null, so it runs on machines without a sound card; where no
// device opens at all the tests are skipped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <span>
#include <thread>
#include <vector>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "assets/game_clips.h"
#include "platform/audio/openal_backend.h"
#include "platform/core/engine.h"

namespace marksman::platform {
namespace {

class OpenAlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioDef def;
    def.backend = AudioBackendKind::OpenAl;
    def.maxVoices = 4;
    audio = &InstallAudio(engine, def);
    al = dynamic_cast<OpenAlBackend*>(&audio->backend());
    if (!al) GTEST_SKIP() << "no OpenAL device on this machine";
  }

  Engine engine{EngineConfig{}};
  AudioSystem* audio = nullptr;
  OpenAlBackend* al = nullptr;
};

TEST_F(OpenAlTest, PlaysPausesAndRunsOutLikeTheSilentBackEnd) {
  GameObject& camera = engine.CreateObject("Main Camera");
  camera.AddComponent<AudioListener>();
  AudioSourceDef def;
  def.spatialBlend = 1.0f;
  def.rolloff = AudioRolloffMode::Linear;
  def.maxDistance = 10.0f;
  AudioSource& source = engine.CreateObject("Npc").AddComponent<AudioSource>(def);
  source.transform().SetPosition({2, 0, 3});
  engine.Frame();

  const AudioClipPtr step = GameClips::Shared().footsteps[0];
  step->Prepare();  // made: heard at once (one not made yet is heard once it is)
  GameClips::Shared().rifleShot->Prepare();
  source.PlayOneShot(step, 0.5f);
  EXPECT_EQ(al->ActiveVoices(), 1);
  EXPECT_EQ(al->BufferCount(), 1u);
  source.Pause();
  engine.Frames(30);
  EXPECT_TRUE(source.IsPaused());
  EXPECT_EQ(source.OneShotCount(), 1);
  source.Resume();
  engine.Frames(20);  // 0.33 s: past the 0.3 s step
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(al->ActiveVoices(), 0);

  // More sounds than voices: the extra ones keep time and are not heard.
  for (int i = 0; i < 6; ++i) source.PlayOneShot(GameClips::Shared().rifleShot);
  EXPECT_EQ(al->ActiveVoices(), 4);
  EXPECT_EQ(source.OneShotCount(), 6);
  EXPECT_LE(al->SourceCount(), 4u);
  source.Stop();
  EXPECT_EQ(al->ActiveVoices(), 0);
}

TEST_F(OpenAlTest, BuffersOfClipsNobodyHoldsAreFreed) {
  AudioSource& source = engine.CreateObject("S").AddComponent<AudioSource>();
  engine.Frame();
  {
    std::vector<float> samples(800, 0.25f);
    AudioClipPtr temporary = AudioClip::FromFloat("temporary", samples, 1, 8000);
    source.PlayOneShot(temporary);
    EXPECT_EQ(al->BufferCount(), 1u);
  }
  engine.Frames(10);  // the 0.1 s clip ends and the source lets go of it
  EXPECT_FALSE(source.IsPlaying());
  engine.Frames(300);
  EXPECT_EQ(al->BufferCount(), 0u);
}

// Music is streamed: no buffer of the whole clip, a short queue refilled as
// it plays, running round the end of a looping clip and stopping at the end
// of one that does not loop.
TEST_F(OpenAlTest, LongClipsAreStreamedThroughAShortQueue) {
  const int rate = 8000;
  std::vector<std::int16_t> samples(20 * rate);  // 20 s
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>((i % 64) * 256 - 8192);
  AudioClipPtr piece = AudioClip::FromPcm16("long piece", samples, 1, rate);
  ASSERT_GT(piece->length(), OpenAlBackend::kStreamSeconds);
  const auto chunk = std::size_t(OpenAlBackend::kStreamChunkSeconds * rate);
  const std::size_t full = chunk * OpenAlBackend::kStreamBuffers;

  VoiceParams looping;
  looping.loop = true;
  const VoiceId nearEnd = al->Start(piece, looping, 19.875f);
  ASSERT_NE(nearEnd, 0u);
  EXPECT_EQ(al->BufferCount(), 0u) << "no buffer of the whole clip";
  EXPECT_EQ(al->StreamingVoices(), 1);
  EXPECT_EQ(al->StreamedFrames(nearEnd), full) << "0.125 s left before the end: the queue runs round into the start";
  VoiceParams once;
  const VoiceId last = al->Start(piece, once, 19.875f);
  EXPECT_EQ(al->StreamedFrames(last), std::size_t(1000)) << "only the last 0.125 s";
  al->Stop(last);
  al->Stop(nearEnd);
  EXPECT_EQ(al->StreamingVoices(), 0);

  // Played, the queue is refilled every frame (the device plays on the real clock).
  const VoiceId playing = al->Start(piece, looping, 0.0f);
  for (int i = 0; i < 500 && al->StreamedFrames(playing) <= full; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    al->EndFrame();
  }
  EXPECT_GT(al->StreamedFrames(playing), full);
  EXPECT_EQ(al->ActiveVoices(), 1);
  al->Stop(playing);
}

// A stream that gives samples only while its gate is open, as a writer that
// has fallen behind gives none; every sample it gives is counted.
class GatedStream : public ClipStream {
 public:
  GatedStream(const std::atomic<bool>& gate, std::atomic<std::size_t>& given) : gate_(gate), given_(given) {}
  bool Read(std::span<std::int16_t> out) override {
    if (!gate_.load()) return false;
    for (std::int16_t& s : out) s = static_cast<std::int16_t>((given_++ % 64) * 256 - 8192);
    return true;
  }

 private:
  const std::atomic<bool>& gate_;
  std::atomic<std::size_t>& given_;
};

// A clip made as it plays is streamed whatever its length. Its writer
// falling behind, at the start or later, leaves the voice waiting silent: it
// plays on from the next samples once they come, and the output never asks
// for a sample twice or passes one over.
TEST_F(OpenAlTest, AStreamThatFallsBehindIsWaitedForNotRepeated) {
  const int rate = 8000;
  std::atomic<bool> gate{false};
  std::atomic<std::size_t> given{0};
  std::size_t openedAt = 99;
  AudioClipPtr piece = AudioClip::Streamed("written as it plays", 4 * rate, 1, rate, [&](std::size_t from) {
    openedAt = from;
    return std::make_unique<GatedStream>(gate, given);
  });
  ASSERT_NE(piece, nullptr);
  ASSERT_LT(piece->length(), OpenAlBackend::kStreamSeconds);
  const std::size_t full = std::size_t(OpenAlBackend::kStreamChunkSeconds * rate) * OpenAlBackend::kStreamBuffers;
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      al->EndFrame();
    }
  };

  VoiceParams looping;
  looping.loop = true;
  const VoiceId voice = al->Start(piece, looping, 1.0f);
  ASSERT_NE(voice, 0u);
  EXPECT_EQ(openedAt, std::size_t(rate)) << "opened where it starts";
  EXPECT_EQ(al->StreamingVoices(), 1);
  frames(10);
  EXPECT_EQ(al->StreamedFrames(voice), 0u) << "nothing written yet: nothing queued";
  EXPECT_EQ(al->ActiveVoices(), 1);

  gate = true;
  frames(1);
  EXPECT_EQ(al->StreamedFrames(voice), full);
  for (int i = 0; i < 300 && al->StreamedFrames(voice) <= full; ++i) frames(1);
  EXPECT_GT(al->StreamedFrames(voice), full) << "it plays once its samples are there";

  // Behind again for longer than the queue lasts: it runs dry and waits.
  gate = false;
  frames(150);
  const std::size_t before = al->StreamedFrames(voice);
  gate = true;
  for (int i = 0; i < 300 && al->StreamedFrames(voice) <= before + full; ++i) frames(1);
  EXPECT_GT(al->StreamedFrames(voice), before + full) << "and plays on once they come";
  EXPECT_EQ(given.load(), al->StreamedFrames(voice)) << "every sample given was queued once";
  al->Stop(voice);
  EXPECT_EQ(al->StreamingVoices(), 0);

  EXPECT_EQ(AudioClip::Streamed("no writer", 100, 1, rate, nullptr), nullptr);
}

}  // namespace
}  // namespace marksman::platform
