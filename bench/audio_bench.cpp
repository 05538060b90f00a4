// Cost of the audio service in a frame: every source's clock, the listener and
// the hand-over to the output, on the silent back end of headless runs.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "assets/game_clips.h"
#include "platform/core/engine.h"

namespace marksman::platform {
namespace {

// `sources` moving 3D sources, each with its loop playing and a footstep every
// 20 frames, heard by one listener: roughly a busy NPC level.
void BM_AudioFrame(benchmark::State& state) {
  Engine engine(EngineConfig{});
  InstallAudio(engine);
  const GameClips& clips = GameClips::Shared();
  engine.CreateObject("Main Camera").AddComponent<AudioListener>();
  std::vector<AudioSource*> sources;
  for (int i = 0; i < state.range(0); ++i) {
    AudioSourceDef def;
    def.clip = clips.musicBed;
    def.loop = true;
    def.playOnEnable = true;
    def.spatialBlend = 1.0f;
    def.rolloff = AudioRolloffMode::Linear;
    def.maxDistance = 10.0f;
    GameObject& object = engine.CreateObject("Npc");
    object.transform().SetPosition({static_cast<float>(i), 0.0f, 5.0f});
    sources.push_back(&object.AddComponent<AudioSource>(def));
  }
  engine.Frames(2);
  int frame = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < sources.size(); ++i) {
      sources[i]->transform().Translate({0.01f, 0.0f, 0.0f}, Space::World);
      if ((frame + static_cast<int>(i)) % 20 == 0) sources[i]->PlayOneShot(clips.footsteps[i % 4], 0.5f);
    }
    engine.Frame();
    ++frame;
  }
  state.counters["sources"] = static_cast<double>(sources.size());
}
BENCHMARK(BM_AudioFrame)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

// Turning one second of float samples into a clip (what a decoded file costs).
void BM_ClipFromFloat(benchmark::State& state) {
  std::vector<float> samples(GameClips::kSampleRate, 0.25f);
  for (auto _ : state) {
    AudioClipPtr clip = AudioClip::FromFloat("bench", samples, 1, GameClips::kSampleRate);
    benchmark::DoNotOptimize(clip);
  }
}
BENCHMARK(BM_ClipFromFloat)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace marksman::platform
