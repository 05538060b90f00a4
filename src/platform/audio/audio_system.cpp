/*
 * Runs sound in two steps per frame: BeginFrame advances the clock of every registered source, and
 * LateUpdate places the listener, syncs the sources, updates the music and then ends the back
 * end's frame. Sources and listeners are held as plain pointers the class does not own, so each
 * must be removed before it is destroyed. InstallAudio picks the back end and registers the
 * service with the engine; the silent one steps in when no device is wanted or none opens.
 */
#include "platform/audio/audio_system.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/audio/openal_backend.h"
#include "platform/core/log.h"

namespace marksman::platform {

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
  MK_ASSERT(backend_, "the audio service needs a back end");
  sources_.reserve(64);
}

// Music voices are stopped here in the body, while backend_ still exists to stop them.
AudioSystem::~AudioSystem() { music_.StopAll(*backend_); }

void AudioSystem::SetMasterVolume(float volume) {
  // NaN or infinity gives full volume, since clamp would let NaN through; 1.7 becomes 1.
  master_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

void AudioSystem::BeginFrame() {
  const float dt = Time::UnscaledDelta();
  for (AudioSource* s : sources_) s->Advance(dt);
}

void AudioSystem::LateUpdate() {
  const float dt = Time::UnscaledDelta();
  ListenerParams params;
  params.gain = master_;
  if (const AudioListener* l = ActiveListener()) {
    const Transform& t = l->transform();
    params.position = t.Position();
    params.forward = t.Forward();
    params.up = t.Up();
    // A listener that just took over has no speed yet, whatever the jump.
    if (l == lastListener_ && dt > 0.0f) params.velocity = (params.position - listener_.position) / dt;
    lastListener_ = l;
  } else {
    lastListener_ = nullptr;
    if (!toldNoListener_ && !sources_.empty()) {
      toldNoListener_ = true;
      Log("audio: no audio listener is enabled; 3D sounds are heard from the origin");
    }
  }
  // Stored only now, because the velocity above needs last frame's position: 0.5 m moved in 0.1 s
  // gives 5 m/s.
  listener_.position = params.position;
  listener_.velocity = params.velocity;
  backend_->SetListener(params);
  for (AudioSource* s : sources_) s->Sync(listener_, dt);
  music_.Update(*backend_, sources_, dt);
  backend_->EndFrame();
}

void AudioSystem::Add(AudioSource& source) {
  if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) sources_.push_back(&source);
}
void AudioSystem::Remove(AudioSource& source) { std::erase(sources_, &source); }

void AudioSystem::Add(AudioListener& listener) {
  // Adding a listener again moves it to the back, where ActiveListener looks, whereas a source
  // added twice keeps its place.
  std::erase(listeners_, &listener);
  listeners_.push_back(&listener);
}
void AudioSystem::Remove(AudioListener& listener) { std::erase(listeners_, &listener); }

AudioSystem& InstallAudio(Engine& engine, const AudioDef& def) {
  if (auto* existing = engine.GetService<AudioSystem>()) return *existing;
  std::unique_ptr<AudioBackend> backend;
  bool wantDevice =
      def.backend == AudioBackendKind::OpenAl || (def.backend == AudioBackendKind::Auto && !engine.config().headless);
  if (!def.recordTo.empty()) {
    std::string error;
    // Must run before Open, as OpenAL Soft reads its settings once, at the first call into it.
    if (OpenAlBackend::RecordToWave(def.recordTo, error)) {
      Log("audio: recording what is heard to " + def.recordTo.string());
      wantDevice = true;
    } else {
      LogWarning("audio: cannot record to " + def.recordTo.string() + ": " + error);
    }
  }
  if (wantDevice) {
    std::string error;
    if (auto al = OpenAlBackend::Open(def.maxVoices, error)) {
      Log("audio: OpenAL on \"" + al->deviceName() + "\"");
      backend = std::move(al);
    } else {
      LogWarning("audio: " + error + "; the game plays without sound");
    }
  } else {
    Log("audio: no sound device in a headless run; sources keep time silently");
  }
  if (!backend) backend = std::make_unique<NullAudioBackend>(def.maxVoices);
  return engine.AddService(std::make_unique<AudioSystem>(std::move(backend)));
}

}  // namespace marksman::platform
