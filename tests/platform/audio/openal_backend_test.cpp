// The real sound path through OpenAL Soft. The test runner sets
// ALSOFT_DRIVERS=null, so it runs on machines without a sound card; where no
// device opens at all the tests are skipped.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace marksman::platform
