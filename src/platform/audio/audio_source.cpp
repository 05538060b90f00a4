#include "platform/audio/audio_source.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace marksman::platform {

namespace {

constexpr float kMaxPitch = 3.0f;
constexpr float kMaxDoppler = 5.0f;
constexpr float kMinDistance = 0.01f;

}  // namespace

AudioSource::AudioSource(const AudioSourceDef& def) { Apply(def); }

AudioSource::AudioSource(const AudioSource& other) : Component(other) { Apply(other.settings_); }

AudioSource::~AudioSource() {
  if (!system_) return;
  EndVoice(main_);
  for (Voice& v : shots_) EndVoice(v);
  system_->Remove(*this);
}

void AudioSource::Apply(const AudioSourceDef& def) {
  SetClip(def.clip);
  SetVolume(def.volume);
  SetPitch(def.pitch);
  settings_.loop = def.loop;
  settings_.mute = def.mute;
  settings_.playOnEnable = def.playOnEnable;
  SetSpatialBlend(def.spatialBlend);
  settings_.rolloff = def.rolloff;
  SetMinDistance(def.minDistance);
  SetMaxDistance(def.maxDistance);
  SetDopplerLevel(def.dopplerLevel);
  SetMusic(def.music);
  settings_.bypassEffects = def.bypassEffects;
  settings_.bypassListenerEffects = def.bypassListenerEffects;
  settings_.bypassReverbZones = def.bypassReverbZones;
}

// ---------------------------------------------------------------- settings

// A value that is not a number is refused and the default used; logged once per
// source, since some components set their volumes every frame.
float AudioSource::Checked(const char* setting, float value, float fallback) {
  if (std::isfinite(value)) return value;
  if (!toldBadValue_) {
    toldBadValue_ = true;
    const std::string owner = HasOwner() ? gameObject().name() : std::string("?");
    LogWarning("audio source on \"" + owner + "\": " + setting + " is not a number, using " +
               std::to_string(fallback));
  }
  return fallback;
}

void AudioSource::SetClip(AudioClipPtr clip) {
  if (clip == settings_.clip) return;
  EndVoice(main_);
  settings_.clip = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
  settings_.volume = std::clamp(Checked("volume", volume, 1.0f), 0.0f, 1.0f);
}

void AudioSource::SetPitch(float pitch) {
  settings_.pitch = std::clamp(Checked("pitch", pitch, 1.0f), 0.0f, kMaxPitch);
}

void AudioSource::SetSpatialBlend(float blend) {
  settings_.spatialBlend = std::clamp(Checked("spatial blend", blend, 0.0f), 0.0f, 1.0f);
}

void AudioSource::SetMinDistance(float metres) {
  settings_.minDistance = std::max(kMinDistance, Checked("minimum distance", metres, 1.0f));
}

void AudioSource::SetMaxDistance(float metres) {
  settings_.maxDistance = std::max(kMinDistance, Checked("maximum distance", metres, 500.0f));
}

void AudioSource::SetDopplerLevel(float level) {
  settings_.dopplerLevel = std::clamp(Checked("Doppler level", level, 1.0f), 0.0f, kMaxDoppler);
}

void AudioSource::SetMusic(bool music) {
  if (music == settings_.music) return;
  // The main clip moves between the music player and this source's own voice.
  EndVoice(main_);
  settings_.music = music;
}

bool AudioSource::MusicWish(AudioClipPtr& clip, float& level, std::uint64_t& since) const {
  if (!settings_.music || !main_.active || paused_ || !main_.clip) return false;
  clip = main_.clip;
  level = settings_.mute ? 0.0f : settings_.volume;
  since = main_.startFrame;
  return true;
}

// ---------------------------------------------------------------- playing

AudioBackend* AudioSource::Backend() const { return system_ ? &system_->backend() : nullptr; }

bool AudioSource::CanPlay(const char* operation) {
  if (HasOwner() && IsActiveAndEnabled()) return true;
  if (!toldDisabled_) {
    toldDisabled_ = true;
    const std::string owner = HasOwner() ? gameObject().name() : std::string("?");
    Log(std::string("audio source on \"") + owner + "\" is disabled: " + operation + " stays silent");
  }
  return false;
}

VoiceParams AudioSource::Params(const Voice& v, const glm::vec3& velocity) const {
  VoiceParams p;
  p.gain = settings_.mute ? 0.0f : settings_.volume * v.scale;
  p.pitch = settings_.pitch;
  p.loop = &v == &main_ && settings_.loop;
  p.spatial = settings_.spatialBlend >= 0.5f;
  p.position = HasOwner() ? transform().Position() : glm::vec3(0.0f);
  p.velocity = velocity;
  p.minDistance = settings_.minDistance;
  p.maxDistance = std::max(settings_.maxDistance, settings_.minDistance);
  p.rolloff = settings_.rolloff;
  return p;
}

void AudioSource::StartVoice(Voice& v, float offset) {
  if (!v.active) ++soundingVoices_;
  v.active = true;
  v.time = offset;
  v.voice = 0;
  v.startFrame = Time::FrameCount();
  // A paused source holds the new sound too; it is handed to the output on Resume.
  if (paused_ || Routed(v)) return;
  if (system_ && &v != &main_) system_->music().NoteOneShot(*v.clip);
  if (!v.clip->IsReady()) {
    v.waiting = true;
    AudioClip::MakeSoon(v.clip);  // heard once made (Sync)
    return;
  }
  if (AudioBackend* b = Backend()) v.voice = b->Start(v.clip, Params(v, glm::vec3(0.0f)), offset);
}

void AudioSource::EndVoice(Voice& v) {
  if (!v.active) return;
  if (v.voice != 0) {
    if (AudioBackend* b = Backend()) b->Stop(v.voice);
  }
  v = Voice{};
  --soundingVoices_;
}

void AudioSource::Play() {
  if (!CanPlay("Play")) return;
  if (paused_) {
    Resume();
    if (main_.active) return;
  }
  if (!settings_.clip) return;  // no clip: silence
  EndVoice(main_);
  main_.clip = settings_.clip;
  main_.scale = 1.0f;
  StartVoice(main_, 0.0f);
}

void AudioSource::PlayOneShot(AudioClipPtr clip, float volumeScale) {
  if (!CanPlay("PlayOneShot")) return;
  if (!clip) return;  // a clip that did not decode: silence
  volumeScale = std::max(0.0f, Checked("one-shot volume scale", volumeScale, 0.0f));
  Voice* slot = nullptr;
  for (Voice& v : shots_) {
    if (!v.active) {
      slot = &v;
      break;
    }
  }
  if (!slot) {
    // All taken: the sound that has played longest makes room.
    slot = &*std::max_element(shots_.begin(), shots_.end(),
                              [](const Voice& a, const Voice& b) { return a.time < b.time; });
    EndVoice(*slot);
  }
  slot->clip = std::move(clip);
  slot->scale = volumeScale;
  lastOneShotScale_ = volumeScale;
  StartVoice(*slot, 0.0f);
}

void AudioSource::Stop() {
  EndVoice(main_);
  for (Voice& v : shots_) EndVoice(v);
  paused_ = false;
}

void AudioSource::Pause() {
  if (paused_) return;
  paused_ = true;
  AudioBackend* b = Backend();
  if (!b) return;
  if (main_.active && main_.voice) b->SetPaused(main_.voice, true);
  for (Voice& v : shots_) {
    if (v.active && v.voice) b->SetPaused(v.voice, true);
  }
}

void AudioSource::Resume() {
  if (!paused_) return;
  paused_ = false;
  AudioBackend* b = Backend();
  if (!b) return;
  auto resume = [&](Voice& v) {
    if (!v.active || Routed(v) || !v.clip->IsReady()) return;
    if (v.voice) {
      b->SetPaused(v.voice, false);
    } else {
      v.voice = b->Start(v.clip, Params(v, glm::vec3(0.0f)), v.time);
    }
  };
  resume(main_);
  for (Voice& v : shots_) resume(v);
}

bool AudioSource::IsPlaying() const {
  return !paused_ && soundingVoices_ > 0;
}

int AudioSource::OneShotCount() const {
  return static_cast<int>(std::count_if(shots_.begin(), shots_.end(), [](const Voice& v) { return v.active; }));
}

void AudioSource::SetTime(float seconds) {
  if (!main_.active) return;
  seconds = Checked("time", seconds, 0.0f);
  if (!main_.clip->IsReady()) {  // heard from there once made
    main_.time = std::max(0.0f, seconds);
    return;
  }
  const float length = main_.clip->length();
  main_.time = std::clamp(seconds, 0.0f, std::nextafter(length, 0.0f));
  AudioBackend* b = Backend();
  if (!b || Routed(main_)) return;
  if (main_.voice) b->Stop(main_.voice);
  main_.voice = paused_ ? 0 : b->Start(main_.clip, Params(main_, glm::vec3(0.0f)), main_.time);
}

// ---------------------------------------------------------------- clock

void AudioSource::AdvanceVoice(Voice& v, float step, float realSeconds, bool loop, std::uint64_t frame) {
  // A sound started in this frame is counted from the next.
  if (!v.active || v.startFrame == frame) return;
  // A clip still being made is not heard yet: its clock waits too (and
  // asking its length would wait for the maker). Music and loops wait as
  // long as it takes; a sound too late for its cause is dropped.
  if (!v.clip->IsReady()) {
    if (Routed(v)) return;
    AudioClip::MakeSoon(v.clip);  // once: a clip asked for before is not asked for again
    if (loop && &v == &main_) return;
    v.waited += realSeconds;
    if (v.waited > kMostLateSeconds) EndVoice(v);
    return;
  }
  // Made now: heard from this frame, from its start, and counted from the next.
  if (v.waiting) {
    v.waiting = false;
    return;
  }
  v.time += step;
  const float length = v.clip->length();
  if (v.time < length) return;
  if (loop) {
    v.time = std::fmod(v.time, length);
    return;
  }
  EndVoice(v);
}

void AudioSource::Advance(float realSeconds) {
  // Most sources are silent most of the time: nothing of theirs to count.
  if (soundingVoices_ == 0 || paused_ || !std::isfinite(realSeconds) || realSeconds <= 0.0f) return;
  const float step = realSeconds * settings_.pitch;
  const std::uint64_t frame = Time::FrameCount();
  AdvanceVoice(main_, step, realSeconds, settings_.loop, frame);
  for (Voice& v : shots_) AdvanceVoice(v, step, realSeconds, false, frame);
}

void AudioSource::Sync(const ListenerState& listener, float realSeconds) {
  if (!IsPlaying() && !paused_) {
    havePosition_ = false;
    return;
  }
  const glm::vec3 position = transform().Position();
  glm::vec3 velocity(0.0f);
  if (havePosition_ && realSeconds > 0.0f) velocity = (position - lastPosition_) / realSeconds;
  lastPosition_ = position;
  havePosition_ = true;
  AudioBackend* b = Backend();
  if (!b || paused_) return;
  // The output has one Doppler strength for all; moving the source's speed
  // towards the listener's by the level gives each source its own (0: no bend).
  const glm::vec3 doppler = listener.velocity + settings_.dopplerLevel * (velocity - listener.velocity);
  auto sync = [&](Voice& v) {
    if (!v.active || Routed(v)) return;
    // A voice the output could not give before (all busy) is asked for again, in step with the clock.
    if (!v.voice) {
      if (!v.clip->IsReady()) return;  // still being made
      v.voice = b->Start(v.clip, Params(v, doppler), v.time);
      return;
    }
    b->Update(v.voice, Params(v, doppler));
  };
  sync(main_);
  for (Voice& v : shots_) sync(v);
}

// ---------------------------------------------------------------- hooks

void AudioSource::OnEnable() {
  system_ = Engine::Current().GetService<AudioSystem>();
  if (system_) {
    system_->Add(*this);
  } else {
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) {
      LogWarning("audio: no audio service installed (InstallAudio); sources keep time but make no sound");
    }
  }
  if (settings_.playOnEnable) Play();
}

void AudioSource::OnDisable() {
  Stop();
  if (system_) system_->Remove(*this);
  system_ = nullptr;
}

void AudioSource::OnFrame() {
  if (system_) return;
  Advance(Time::UnscaledDelta());
}

}  // namespace marksman::platform
