// The run's music on the silent back end: a piece carried across a scene
// change, a crossfade when the piece changes, the bed when none is asked for,
// the duck under a loud one-shot, and a piece still being made waited for
// without stalling a frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "support/engine_fixture.h"

namespace marksman::platform {
namespace {

AudioClipPtr Tone(const char* name, float seconds, float hz) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * 8000.0f));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(6.2831853f * hz * float(i) / 8000.0f);
  return AudioClip::FromFloat(name, samples, 1, 8000);
}

class MusicPlayerTest : public marksman::testing::EngineTest {
 protected:
  void SetUp() override {
    audio = &InstallAudio(engine);
    backend = dynamic_cast<NullAudioBackend*>(&audio->backend());
    ASSERT_NE(backend, nullptr);
    audio->music().SetBed(bed);
    // Two scenes, each with a music source on its own object, as the game's are.
    engine.scenes().Register("MainMenu", [this](Scene& s) { Speaker(s, menuPiece, 1.0f); });
    engine.scenes().Register("MainScene", [this](Scene& s) { Speaker(s, scenePiece, 0.5f); });
    engine.StartWithScene(0);
  }

  void Speaker(Scene& s, const AudioClipPtr& piece, float volume) {
    AudioSourceDef def;
    def.clip = piece;
    def.loop = true;
    def.music = true;
    def.playOnEnable = true;
    def.volume = volume;
    s.CreateObject("Music").AddComponent<AudioSource>(def);
  }

  MusicPlayer& music() { return audio->music(); }
  void RunReal(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) engine.Frame();
  }

  AudioSystem* audio = nullptr;
  NullAudioBackend* backend = nullptr;
  AudioClipPtr menuPiece = Tone("menu piece", 6.0f, 220.0f);
  AudioClipPtr scenePiece = Tone("level piece", 6.0f, 330.0f);
  AudioClipPtr bed = Tone("bed", 4.0f, 440.0f);
};

TEST_F(MusicPlayerTest, APieceGoesOnAcrossASceneChangeThatAsksForItAgain) {
  RunReal(MusicPlayer::kCrossfadeSeconds + 0.1f);
  ASSERT_NE(music().current(), nullptr);
  EXPECT_EQ(music().current()->name(), "menu piece");
  EXPECT_EQ(backend->ActiveVoices(), 1) << "the source itself makes no voice of its own";
  EXPECT_NEAR(music().currentGain(), 1.0f, 0.02f) << "faded in within the crossfade time";
  // The same scene again (a restart): the piece does not start over.
  const float before = music().currentTime();
  engine.scenes().LoadScene("MainMenu");
  RunReal(0.5f);
  EXPECT_EQ(music().current()->name(), "menu piece");
  EXPECT_GT(music().currentTime(), before + 0.4f);
  EXPECT_EQ(music().DeckCount(), 1);
}

TEST_F(MusicPlayerTest, ANewPieceCrossfadesInAndTheOldOneLeaves) {
  RunReal(2.0f);
  engine.scenes().LoadScene("MainScene");
  RunReal(0.5f);
  EXPECT_EQ(music().current()->name(), "level piece");
  EXPECT_EQ(music().DeckCount(), 2) << "both sound during the crossfade";
  EXPECT_LT(music().currentGain(), 0.5f);
  RunReal(MusicPlayer::kCrossfadeSeconds);
  EXPECT_EQ(music().DeckCount(), 1);
  EXPECT_NEAR(music().currentGain(), 0.5f, 0.01f) << "at the asking source's volume";
  EXPECT_EQ(backend->ActiveVoices(), 1) << "the old piece's voice is stopped";
}

TEST_F(MusicPlayerTest, WithNothingAskedForTheBedComesInSofterAfterTheGrace) {
  RunReal(2.0f);
  AudioSource* source = engine.scenes().ActiveScene().RootObjects().front()->GetComponent<AudioSource>();
  ASSERT_NE(source, nullptr);
  source->Stop();  // the result screens stop the game music
  RunReal(MusicPlayer::kGraceSeconds * 0.5f);
  EXPECT_EQ(music().current()->name(), "menu piece") << "a moment's gap is not a change";
  RunReal(MusicPlayer::kGraceSeconds + MusicPlayer::kCrossfadeSeconds + 0.2f);
  ASSERT_NE(music().current(), nullptr);
  EXPECT_EQ(music().current()->name(), "bed");
  EXPECT_NEAR(music().currentGain(), music().bedLevel, 0.02f);
  source->Play();
  RunReal(MusicPlayer::kCrossfadeSeconds + 0.1f);
  EXPECT_EQ(music().current()->name(), "menu piece");
}

TEST_F(MusicPlayerTest, ALoudOneShotDucksTheMusicQuicklyAndItComesBackSlowly) {
  AudioClipPtr shot = Tone("shot", 0.3f, 1000.0f);
  music().DuckUnder(shot, 0.2f);
  RunReal(2.0f);
  const float full = music().currentGain();
  GameObject& gun = engine.CreateObject("Gun");
  AudioSource& channel = gun.AddComponent<AudioSource>();
  engine.Frame();
  channel.PlayOneShot(shot);
  RunReal(3.0f / 60.0f);  // 50 ms
  const float depth = 20.0f * std::log10(music().currentGain() / full);
  EXPECT_LT(depth, -0.9f * music().duckDepthDb) << "down within the attack";
  EXPECT_GT(depth, -music().duckDepthDb - 0.1f);
  RunReal(0.2f + MusicPlayer::kDuckReleaseSeconds + 0.1f);
  EXPECT_GT(music().currentGain(), 0.95f * full) << "back up after the hold and the release";
  // A one-shot nobody named does not duck.
  channel.PlayOneShot(Tone("click", 0.05f, 3000.0f));
  RunReal(0.1f);
  EXPECT_GT(music().duckGain(), 0.99f);
}

TEST_F(MusicPlayerTest, HeldInTheBackgroundThePieceWaitsWhereItIs) {
  RunReal(2.0f);
  music().SetPaused(true);
  engine.Frame();
  const float at = music().currentTime();
  RunReal(1.0f);
  EXPECT_FLOAT_EQ(music().currentTime(), at);
  const NullAudioBackend::Voice* voice = nullptr;
  for (const auto& v : backend->voices()) {
    if (v.id) voice = &v;
  }
  ASSERT_NE(voice, nullptr);
  EXPECT_TRUE(voice->paused);
  // A music source the game pauses does not bring the bed in either.
  AudioSource* source = engine.scenes().ActiveScene().RootObjects().front()->GetComponent<AudioSource>();
  source->Pause();
  music().SetPaused(false);
  RunReal(MusicPlayer::kGraceSeconds + 0.5f);
  EXPECT_EQ(music().current()->name(), "menu piece");
  EXPECT_GT(music().currentTime(), at + 0.5f);
}

TEST_F(MusicPlayerTest, APieceStillBeingMadeIsWaitedForWithoutStallingAFrame) {
  std::atomic<bool> release{false};
  AudioClipPtr slow = AudioClip::Deferred("slow piece", [&release] {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Tone("slow piece", 3.0f, 200.0f);
  });
  RunReal(MusicPlayer::kCrossfadeSeconds + 0.1f);
  std::thread maker([slow] { slow->Prepare(); });  // the clips' own thread
  GameObject& object = engine.CreateObject("Late music");
  AudioSourceDef def;
  def.clip = slow;
  def.loop = true;
  def.music = true;
  def.playOnEnable = true;
  object.AddComponent<AudioSource>(def);
  RunReal(0.5f);  // would hang here if a frame waited for the maker
  EXPECT_TRUE(music().waiting());
  EXPECT_EQ(music().current()->name(), "menu piece") << "what played plays on meanwhile";
  release = true;
  maker.join();
  RunReal(0.1f);
  EXPECT_FALSE(music().waiting());
  EXPECT_EQ(music().current()->name(), "slow piece");
  EXPECT_LT(music().currentGain(), 0.2f) << "and it starts quiet, fading in";
}

// A level started straight from the command line asks for its piece while
// the clips' thread is still on others: the player has it made at once, off
// the frame, instead of waiting its turn.
TEST_F(MusicPlayerTest, APieceNobodyIsMakingYetIsMadeOffTheFrameAtOnce) {
  std::atomic<bool> madeOffTheFrame{false};
  const std::thread::id frames = std::this_thread::get_id();
  AudioClipPtr queued = AudioClip::Deferred("queued piece", [&madeOffTheFrame, frames] {
    madeOffTheFrame = std::this_thread::get_id() != frames;
    return Tone("queued piece", 3.0f, 200.0f);
  });
  RunReal(MusicPlayer::kCrossfadeSeconds + 0.1f);
  GameObject& object = engine.CreateObject("Level music");
  AudioSourceDef def;
  def.clip = queued;
  def.loop = true;
  def.music = true;
  def.playOnEnable = true;
  object.AddComponent<AudioSource>(def);
  // Nobody else ever makes it here; a frame that made it itself would be seen below.
  for (int i = 0; i < 500 && music().current()->name() != "queued piece"; ++i) {
    engine.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(music().current()->name(), "queued piece");
  EXPECT_TRUE(madeOffTheFrame);
}

}  // namespace
}  // namespace marksman::platform
