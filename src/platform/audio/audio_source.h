// A sound emitter on a scene object: one main clip (music, a loop, a line)
// and any number of overlapping one-shots (shots, clicks, footsteps).
//
// Playback runs on real time, not game time: a pause screen at time scale 0
// does not stop the sound (components pause what they want paused). The
// source keeps its own clock, so whether it is playing, paused or done, and
// how far into the clip it is, are the same on every back end, the silent one
// of headless runs included. A clip started in a frame is heard from that
// frame and counted from the next one.
//
// A clip whose samples are still being made (the game's sounds are made on a
// thread of their own) is never made on the game thread: it is asked for at
// once and heard from its start as soon as it is there, usually a frame or
// two late, which no player hears as late. One that would come more than
// kMostLateSeconds after its cause no longer belongs to it and is dropped
// (loops wait for as long as it takes). Its clock starts when it is heard.
//
// A disabled source, or one on an inactive object, plays nothing: switching
// it off stops it, and Play or PlayOneShot on it stay silent.
#pragma once

#include <array>
#include <cstdint>

#include <glm/glm.hpp>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace marksman::platform {

class AudioSystem;
struct ListenerState;

/// Every setting of a source, for building one in a single step.
struct AudioSourceDef {
  AudioClipPtr clip;
  /// 0..1.
  float volume = 1.0f;
  /// Playback rate 0..3; 1 plays the clip as made.
  float pitch = 1.0f;
  bool loop = false;
  bool mute = false;
  /// Starts the clip whenever the source is enabled (scene start included).
  bool playOnEnable = false;
  /// 0 = 2D (at the listener's ears), 1 = 3D (placed at the object). Kept as
  /// set; sound output has no blend, so below 0.5 plays as 2D and above as 3D.
  float spatialBlend = 0.0f;
  AudioRolloffMode rolloff = AudioRolloffMode::Logarithmic;
  /// Metres, > 0: full loudness up to here.
  float minDistance = 1.0f;
  /// Metres: silent from here on with linear roll-off; no quieter from here on with logarithmic.
  float maxDistance = 500.0f;
  /// 0..5: how much movement bends the pitch; 0 none, 1 natural.
  float dopplerLevel = 1.0f;
  /// The main clip is a piece of music: the music player (music_player.h)
  /// plays it, carried across scene changes, crossfaded and ducked, while
  /// this source keeps its clock. One-shots play here as usual.
  bool music = false;
  // Kept as set: the game's sound applies no effects, listener effects or reverb zones.
  bool bypassEffects = false;
  bool bypassListenerEffects = false;
  bool bypassReverbZones = false;
};

class AudioSource : public Component {
 public:
  /// One-shots that can sound at once on one source; a further one replaces the oldest.
  static constexpr int kMaxOneShots = 8;
  /// Real seconds a sound may wait for its samples before it is dropped.
  static constexpr float kMostLateSeconds = 0.25f;

  AudioSource() = default;
  explicit AudioSource(const AudioSourceDef& def);
  /// Copies the settings, never what is playing.
  AudioSource(const AudioSource& other);
  ~AudioSource() override;

  /// Sets every setting from `def`. Changing the clip stops the main clip.
  void Apply(const AudioSourceDef& def);

  // Settings. Values out of range are clamped; values that are not numbers are
  // logged and replaced by the default.
  const AudioClipPtr& clip() const { return settings_.clip; }
  /// Changing the clip stops the main clip (one-shots play on).
  void SetClip(AudioClipPtr clip);
  float volume() const { return settings_.volume; }
  void SetVolume(float volume);
  float pitch() const { return settings_.pitch; }
  void SetPitch(float pitch);
  bool loop() const { return settings_.loop; }
  void SetLoop(bool loop) { settings_.loop = loop; }
  bool mute() const { return settings_.mute; }
  void SetMute(bool mute) { settings_.mute = mute; }
  bool playOnEnable() const { return settings_.playOnEnable; }
  void SetPlayOnEnable(bool play) { settings_.playOnEnable = play; }
  float spatialBlend() const { return settings_.spatialBlend; }
  void SetSpatialBlend(float blend);
  AudioRolloffMode rolloffMode() const { return settings_.rolloff; }
  void SetRolloffMode(AudioRolloffMode mode) { settings_.rolloff = mode; }
  float minDistance() const { return settings_.minDistance; }
  void SetMinDistance(float metres);
  float maxDistance() const { return settings_.maxDistance; }
  void SetMaxDistance(float metres);
  float dopplerLevel() const { return settings_.dopplerLevel; }
  void SetDopplerLevel(float level);
  bool music() const { return settings_.music; }
  void SetMusic(bool music);
  bool bypassEffects() const { return settings_.bypassEffects; }
  void SetBypassEffects(bool bypass) { settings_.bypassEffects = bypass; }
  bool bypassListenerEffects() const { return settings_.bypassListenerEffects; }
  void SetBypassListenerEffects(bool bypass) { settings_.bypassListenerEffects = bypass; }
  bool bypassReverbZones() const { return settings_.bypassReverbZones; }
  void SetBypassReverbZones(bool bypass) { settings_.bypassReverbZones = bypass; }
  const AudioSourceDef& settings() const { return settings_; }

  // Playing.
  /// Plays the clip from its start; resumes instead when paused. Without a clip, silence.
  void Play();
  /// Plays `clip` once, over whatever else plays, at volume() x `volumeScale`
  /// (>= 0; 1 = the source's own volume). The loop setting does not apply.
  void PlayOneShot(AudioClipPtr clip, float volumeScale = 1.0f);
  /// Stops the main clip and every one-shot, and ends a pause.
  void Stop();
  /// Holds the main clip and the one-shots where they are.
  void Pause();
  /// Goes on after Pause.
  void Resume();
  /// The main clip or a one-shot is sounding (a paused source is not playing).
  bool IsPlaying() const;
  bool IsPaused() const { return paused_; }
  /// Seconds into the main clip, 0 when it is not playing.
  float time() const { return main_.active ? main_.time : 0.0f; }
  /// Moves the main clip to `seconds` (clamped to the clip).
  void SetTime(float seconds);
  /// One-shots sounding now.
  int OneShotCount() const;
  /// Volume scale of the last one-shot started (after clamping), -1 before the first.
  float lastOneShotScale() const { return lastOneShotScale_; }
  /// Back-end voice of the main clip, 0 when none (tests).
  VoiceId mainVoice() const { return main_.active ? main_.voice : 0; }

  /// A music source that plays: its piece, its loudness (volume, mute) and the
  /// frame it started. False for any other source, or one not playing.
  bool MusicWish(AudioClipPtr& clip, float& level, std::uint64_t& since) const;

  /// Runs the source's clock `realSeconds` on; the audio service calls it at the start of every frame.
  void Advance(float realSeconds);
  /// Hands the source's place and settings to the back end; the audio service calls it late in every frame.
  void Sync(const ListenerState& listener, float realSeconds);

  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;

 private:
  struct Voice {
    bool active = false;
    VoiceId voice = 0;
    AudioClipPtr clip;
    float time = 0.0f;
    float scale = 1.0f;
    std::uint64_t startFrame = 0;
    bool waiting = false;  ///< started before its clip was made, not heard yet
    float waited = 0.0f;   ///< real seconds spent waiting for the clip's samples
  };

  bool CanPlay(const char* operation);
  float Checked(const char* setting, float value, float fallback);
  void StartVoice(Voice& v, float offset);
  void EndVoice(Voice& v);
  void AdvanceVoice(Voice& v, float step, float realSeconds, bool loop, std::uint64_t frame);
  VoiceParams Params(const Voice& v, const glm::vec3& velocity) const;
  AudioBackend* Backend() const;
  /// The main clip of a music source makes no voice here: the music player plays it.
  bool Routed(const Voice& v) const { return settings_.music && &v == &main_; }

  AudioSourceDef settings_;
  Voice main_;
  std::array<Voice, kMaxOneShots> shots_{};
  /// Voices of main_ and shots_ that are active, so a silent source costs a frame nothing.
  int soundingVoices_ = 0;
  bool paused_ = false;
  float lastOneShotScale_ = -1.0f;
  bool toldDisabled_ = false;
  bool toldBadValue_ = false;
  bool havePosition_ = false;
  glm::vec3 lastPosition_{0.0f};
  AudioSystem* system_ = nullptr;
};

}  // namespace marksman::platform
