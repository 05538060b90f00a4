// Audio sources on the silent back end: what plays, for how long, how loud,
// where, and what a pause, a stop or a switched-off source does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/engine.h"

namespace marksman::platform {
namespace {

// A 0.5 s tone at 8 kHz sampling: 4000 frames.
AudioClipPtr HalfSecondTone() {
  std::vector<float> samples(4000);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(0.1f * static_cast<float>(i));
  return AudioClip::FromFloat("tone", samples, 1, 8000);
}

class AudioSourceTest : public ::testing::Test {
 protected:
  AudioSourceTest() : engine(EngineConfig{}), audio(InstallAudio(engine)) {
    backend = dynamic_cast<NullAudioBackend*>(&audio.backend());
  }

  AudioSource& MakeSource(const AudioSourceDef& def = {}) {
    GameObject& object = engine.CreateObject("Speaker");
    return object.AddComponent<AudioSource>(def);
  }

  const NullAudioBackend::Voice* FirstVoice() const {
    for (const auto& v : backend->voices()) {
      if (v.id) return &v;
    }
    return nullptr;
  }

  Engine engine;
  AudioSystem& audio;
  NullAudioBackend* backend = nullptr;
  AudioClipPtr tone = HalfSecondTone();
};

TEST_F(AudioSourceTest, HeadlessRunsUseTheSilentBackEnd) {
  ASSERT_NE(backend, nullptr);
  EXPECT_STREQ(audio.backend().Name(), "null");
  EXPECT_EQ(&InstallAudio(engine), &audio) << "installing twice keeps the first service";
  ASSERT_NE(tone, nullptr);
  EXPECT_FLOAT_EQ(tone->length(), 0.5f);
}

TEST_F(AudioSourceTest, OneShotPlaysOnceAtTheScaledVolumeAndRunsOut) {
  AudioSourceDef def;
  def.volume = 0.8f;
  AudioSource& source = MakeSource(def);
  engine.Frame();
  source.PlayOneShot(tone, 0.5f);
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_EQ(source.OneShotCount(), 1);
  ASSERT_NE(FirstVoice(), nullptr);
  EXPECT_FLOAT_EQ(FirstVoice()->params.gain, 0.4f);
  EXPECT_FALSE(FirstVoice()->params.loop);

  // A second shot overlaps the first rather than cutting it.
  engine.Frames(15);
  source.PlayOneShot(tone, 1.0f);
  EXPECT_EQ(source.OneShotCount(), 2);
  EXPECT_EQ(backend->ActiveVoices(), 2);

  // The source's volume is followed while a shot sounds; mute silences without stopping.
  source.SetVolume(0.5f);
  source.SetMute(true);
  engine.Frame();
  for (const auto& v : backend->voices()) {
    if (v.id) {
      EXPECT_FLOAT_EQ(v.params.gain, 0.0f);
    }
  }
  source.SetMute(false);
  engine.Frame();
  EXPECT_FLOAT_EQ(backend->Find(FirstVoice()->id)->params.gain, 0.25f);

  // The first shot ends 0.5 s (30 frames) after it started, the second 15 frames later.
  engine.Frames(12);  // 29 frames since the first shot
  EXPECT_EQ(source.OneShotCount(), 2);
  engine.Frames(2);
  EXPECT_EQ(source.OneShotCount(), 1);
  EXPECT_TRUE(source.IsPlaying());
  engine.Frames(15);
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(backend->ActiveVoices(), 0);
}

// A sound whose samples are still being made elsewhere: the game thread
// never makes or waits for it. It is heard from its start once made, a little
// late; a one-shot later than AudioSource::kMostLateSeconds is dropped, a
// loop waits for as long as it takes.
// Named for the thread-checking run: the clip is made on another thread.
using ThreadsAudioSourceTest = AudioSourceTest;

TEST_F(ThreadsAudioSourceTest, ASoundNotMadeYetIsHeardLateFromItsStartOrDropped) {
  struct Case {
    const char* what;
    bool loop;
    int framesBlocked;  // 1/60 s each
    bool heard;
  };
  for (const Case& c : {Case{"a shot made a few frames late", false, 3, true},
                        Case{"a shot that would come too late", false, 30, false},
                        Case{"a loop, however late", true, 30, true}}) {
    SCOPED_TRACE(c.what);
    std::atomic<bool> release{false};
    std::atomic<bool> madeOnGameThread{false};
    const std::thread::id game = std::this_thread::get_id();
    AudioClipPtr late = AudioClip::Deferred("late", [&] {
      if (std::this_thread::get_id() == game) madeOnGameThread = true;
      for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return HalfSecondTone();
    });
    AudioSourceDef def;
    def.clip = late;
    def.loop = c.loop;
    AudioSource& source = MakeSource(def);
    engine.Frame();
    if (c.loop) {
      source.Play();
    } else {
      source.PlayOneShot(late);
    }
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(backend->ActiveVoices(), 0) << "nothing to hear yet";
    engine.Frames(c.framesBlocked);
    EXPECT_EQ(backend->ActiveVoices(), 0);
    release = true;
    for (int i = 0; i < 500 && !late->IsReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(late->IsReady());
    engine.Frame();
    EXPECT_FALSE(madeOnGameThread.load());
    EXPECT_EQ(source.IsPlaying(), c.heard);
    if (c.heard) {
      ASSERT_NE(FirstVoice(), nullptr);
      EXPECT_FLOAT_EQ(FirstVoice()->offset, 0.0f) << "from its start";
    } else {
      EXPECT_EQ(backend->ActiveVoices(), 0);
    }
    source.Stop();
    engine.Frame();
  }
}

TEST_F(AudioSourceTest, PauseHoldsThePlaceAndResumeGoesOn) {
  AudioSourceDef def;
  def.clip = tone;
  AudioSource& source = MakeSource(def);
  engine.Frame();
  source.Play();
  engine.Frames(12);
  EXPECT_NEAR(source.time(), 0.2f, 1e-4f);
  const VoiceId voice = source.mainVoice();
  ASSERT_NE(voice, 0u);

  source.Pause();
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_TRUE(source.IsPaused());
  EXPECT_TRUE(backend->Find(voice)->paused);
  engine.Frames(60);
  EXPECT_NEAR(source.time(), 0.2f, 1e-4f);

  // Play on a paused source goes on from where it was, like Resume.
  source.Play();
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_FALSE(backend->Find(voice)->paused);
  engine.Frames(6);
  EXPECT_NEAR(source.time(), 0.3f, 1e-4f);
  source.Pause();
  source.Resume();
  engine.Frames(11);
  EXPECT_TRUE(source.IsPlaying());
  engine.Frames(2);  // 0.5 s played in all
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(source.time(), 0.0f);
  EXPECT_EQ(backend->Find(voice), nullptr);

  // Play when done starts over; Stop ends everything, a pause included.
  source.Play();
  source.PlayOneShot(tone);
  source.Pause();
  source.Stop();
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_FALSE(source.IsPaused());
  EXPECT_EQ(source.OneShotCount(), 0);
  EXPECT_EQ(backend->ActiveVoices(), 0);
}

TEST_F(AudioSourceTest, PitchLoopAndTimeScale) {
  AudioSourceDef def;
  def.clip = tone;
  def.pitch = 2.0f;
  AudioSource& source = MakeSource(def);
  engine.Frame();
  source.Play();
  engine.Frames(14);
  EXPECT_TRUE(source.IsPlaying());
  engine.Frames(2);  // past 0.25 s at double speed
  EXPECT_FALSE(source.IsPlaying());

  // A loop wraps its time and plays on; the pause screen's time scale 0 does not stop sound.
  source.SetPitch(1.0f);
  source.SetLoop(true);
  source.Play();
  Time::SetScale(0.0f);
  engine.Frames(36);  // 0.6 s
  Time::SetScale(1.0f);
  EXPECT_TRUE(source.IsPlaying());
  EXPECT_NEAR(source.time(), 0.1f, 1e-3f);
  EXPECT_TRUE(backend->Find(source.mainVoice())->params.loop);

  // Moving the play position restarts the voice there.
  source.SetTime(0.45f);
  EXPECT_NEAR(backend->Find(source.mainVoice())->offset, 0.45f, 1e-6f);
  // A new clip stops the old one.
  source.SetClip(HalfSecondTone());
  EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourceTest, SwitchedOffSourcesAreSilent) {
  AudioSourceDef def;
  def.clip = tone;
  def.loop = true;
  def.playOnEnable = true;
  AudioSource& source = MakeSource(def);
  EXPECT_TRUE(source.IsPlaying()) << "play on enable";

  // Switching off stops; a switched-off source stays silent when asked to play.
  source.SetEnabled(false);
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(backend->ActiveVoices(), 0);
  source.PlayOneShot(tone, 1.0f);
  source.Play();
  EXPECT_FALSE(source.IsPlaying());
  engine.Frame();
  EXPECT_EQ(backend->ActiveVoices(), 0);

  // Back on, it starts again by itself; the object going inactive stops it too.
  source.SetEnabled(true);
  EXPECT_TRUE(source.IsPlaying());
  source.gameObject().SetActive(false);
  EXPECT_FALSE(source.IsPlaying());
  source.gameObject().SetActive(true);
  EXPECT_TRUE(source.IsPlaying());

  // Destroying a playing source frees its voice.
  engine.Destroy(source.gameObject());
  engine.Frame();
  EXPECT_EQ(backend->ActiveVoices(), 0);
  EXPECT_EQ(audio.SourceCount(), 0u);
}

TEST_F(AudioSourceTest, ThreeDSettingsReachTheOutput) {
  // The NPC's footsteps: fully 3D, no Doppler, every bypass, 10 m, linear roll-off.
  AudioSourceDef def;
  def.volume = 0.5f;
  def.spatialBlend = 1.0f;
  def.dopplerLevel = 0.0f;
  def.bypassEffects = def.bypassListenerEffects = def.bypassReverbZones = true;
  def.maxDistance = 10.0f;
  def.rolloff = AudioRolloffMode::Linear;
  AudioSource& source = MakeSource(def);
  EXPECT_TRUE(source.bypassEffects() && source.bypassListenerEffects() && source.bypassReverbZones());
  EXPECT_EQ(source.rolloffMode(), AudioRolloffMode::Linear);

  GameObject& camera = engine.CreateObject("Main Camera");
  camera.AddComponent<AudioListener>();
  camera.transform().SetPosition({0, 1.7f, 0});
  source.transform().SetPosition({3, 0, 4});
  engine.Frame();
  source.PlayOneShot(tone);
  // The source walks along +X at 6 m/s.
  for (int i = 0; i < 5; ++i) {
    source.transform().Translate({0.1f, 0, 0}, Space::World);
    engine.Frame();
  }
  const NullAudioBackend::Voice* v = FirstVoice();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->params.spatial);
  EXPECT_EQ(v->params.rolloff, AudioRolloffMode::Linear);
  EXPECT_FLOAT_EQ(v->params.maxDistance, 10.0f);
  EXPECT_NEAR(v->params.position.x, 3.5f, 1e-5f);
  // Doppler level 0: the voice moves with the listener (standing), so no pitch bend.
  EXPECT_NEAR(glm::length(v->params.velocity), 0.0f, 1e-4f);
  EXPECT_NEAR(backend->listener().position.y, 1.7f, 1e-6f);

  // With Doppler level 1 the output gets the source's own speed.
  source.SetDopplerLevel(1.0f);
  source.transform().Translate({0.1f, 0, 0}, Space::World);
  engine.Frame();
  EXPECT_NEAR(FirstVoice()->params.velocity.x, 6.0f, 1e-2f);

  // A 2D source plays at the listener's ears.
  source.SetSpatialBlend(0.0f);
  engine.Frame();
  EXPECT_FALSE(FirstVoice()->params.spatial);
}

TEST_F(AudioSourceTest, TheLastEnabledListenerHears) {
  GameObject& a = engine.CreateObject("Camera A");
  a.transform().SetPosition({1, 0, 0});
  a.AddComponent<AudioListener>();
  GameObject& b = engine.CreateObject("Camera B");
  b.transform().SetPosition({2, 0, 0});
  AudioListener& second = b.AddComponent<AudioListener>();
  engine.Frame();
  EXPECT_EQ(audio.ActiveListener(), &second);
  EXPECT_FLOAT_EQ(backend->listener().position.x, 2.0f);
  b.SetActive(false);
  engine.Frame();
  EXPECT_FLOAT_EQ(backend->listener().position.x, 1.0f);
  EXPECT_EQ(backend->listener().velocity, glm::vec3(0.0f)) << "a listener that takes over has no speed";
}

TEST(AudioVoices, SoundsBeyondTheLastVoiceKeepTimeAndTakeAVoiceWhenOneFrees) {
  Engine engine(EngineConfig{});
  AudioDef def;
  def.maxVoices = 2;
  AudioSystem& audio = InstallAudio(engine, def);
  auto* backend = dynamic_cast<NullAudioBackend*>(&audio.backend());
  ASSERT_NE(backend, nullptr);
  AudioClipPtr tone = HalfSecondTone();
  std::vector<AudioSource*> sources;
  for (int i = 0; i < 3; ++i) sources.push_back(&engine.CreateObject("S").AddComponent<AudioSource>());
  engine.Frame();
  sources[0]->PlayOneShot(tone);
  engine.Frames(6);
  sources[1]->PlayOneShot(tone);
  sources[2]->PlayOneShot(tone);
  EXPECT_EQ(backend->ActiveVoices(), 2);
  EXPECT_TRUE(sources[2]->IsPlaying()) << "counted as playing though not heard";
  engine.Frames(25);  // the first shot ends and frees its voice
  EXPECT_FALSE(sources[0]->IsPlaying());
  EXPECT_EQ(backend->ActiveVoices(), 2);
  // The late sound joins at its own place in the clip, not from its start.
  const NullAudioBackend::Voice* late = nullptr;
  for (const auto& v : backend->voices()) {
    if (v.id && v.offset > 0.0f) late = &v;
  }
  ASSERT_NE(late, nullptr);
  // 24 or 25 frames in, as the first shot's 30th frame falls either side of its end.
  EXPECT_NEAR(late->offset, 0.408f, 0.01f);
}

TEST(AudioWithoutService, SourcesKeepTimeSilently) {
  Engine engine(EngineConfig{});
  AudioSource& source = engine.CreateObject("S").AddComponent<AudioSource>();
  engine.Frame();
  source.PlayOneShot(HalfSecondTone(), 0.5f);
  EXPECT_TRUE(source.IsPlaying());
  engine.Frames(29);
  EXPECT_TRUE(source.IsPlaying());
  engine.Frames(2);
  EXPECT_FALSE(source.IsPlaying());
}

TEST(AudioBadValues, AreClampedOrRefused) {
  Engine engine(EngineConfig{});
  InstallAudio(engine);
  AudioSource& source = engine.CreateObject("S").AddComponent<AudioSource>();
  source.SetVolume(1.7f);
  EXPECT_EQ(source.volume(), 1.0f);
  source.SetVolume(std::nanf(""));
  EXPECT_EQ(source.volume(), 1.0f);
  source.SetPitch(-1.0f);
  EXPECT_EQ(source.pitch(), 0.0f);
  source.SetSpatialBlend(4.0f);
  EXPECT_EQ(source.spatialBlend(), 1.0f);
  source.SetDopplerLevel(99.0f);
  EXPECT_EQ(source.dopplerLevel(), 5.0f);
  // A clip that did not decode is silence, never a crash.
  source.PlayOneShot(nullptr, 1.0f);
  source.SetClip(nullptr);
  source.Play();
  source.PlayOneShot(HalfSecondTone(), std::nanf(""));
  engine.Frame();
  EXPECT_EQ(source.OneShotCount(), 1);
  EXPECT_FLOAT_EQ(dynamic_cast<NullAudioBackend&>(engine.GetService<AudioSystem>()->backend()).voices()[0].params.gain,
                  0.0f);
}

}  // namespace
}  // namespace marksman::platform
