// What the audio service asks of a sound output: voices that play a clip with
// a gain, pitch and place, and one listener.
//
// The back end only makes the sound. Whether a source is playing, paused or
// done, and how far into its clip it is, is kept by the source itself on the
// real-time clock (audio_source.h), so every back end, the silent one
// included, reports the same state.
//
// Positions and directions are in the game's frame (math/conventions.h: left
// handed, +Z forward); a back end converts to its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "platform/audio/audio_clip.h"

namespace marksman::platform {

enum class AudioRolloffMode {
  /// Loudness falls off with 1 / distance beyond the minimum distance.
  Logarithmic,
  /// Full loudness at the minimum distance, silent at the maximum, a straight line between.
  Linear,
};

/// Identifies a playing voice; 0 is no voice. Stale ids are detected and ignored.
using VoiceId = std::uint32_t;

/// Back ends build ids from a slot index (0..65534) and the slot's generation,
/// bumped every time the slot is reused, so an old id never reaches a new voice.
inline VoiceId PackVoiceId(std::size_t slot, std::uint16_t generation) {
  return (static_cast<VoiceId>(generation) << 16) | static_cast<VoiceId>(slot + 1);
}
/// Slot of an id, or -1 for 0.
inline int VoiceSlot(VoiceId id) { return static_cast<int>(id & 0xFFFFu) - 1; }
inline std::uint16_t VoiceGeneration(VoiceId id) { return static_cast<std::uint16_t>(id >> 16); }

struct VoiceParams {
  /// Final loudness factor, >= 0 (volume, one-shot scale, mute and master volume applied).
  float gain = 1.0f;
  /// Playback rate, > 0; 1 plays the clip as made.
  float pitch = 1.0f;
  bool loop = false;
  /// Placed in the world (3D) rather than at the listener's ears (2D).
  bool spatial = false;
  /// World position in metres (3D only).
  glm::vec3 position{0.0f};
  /// Metres per second, already scaled by the source's Doppler level (3D only).
  glm::vec3 velocity{0.0f};
  /// Metres: full loudness up to minDistance, the roll-off reaches its end at maxDistance.
  float minDistance = 1.0f;
  float maxDistance = 500.0f;
  AudioRolloffMode rolloff = AudioRolloffMode::Logarithmic;
};

struct ListenerParams {
  glm::vec3 position{0.0f};
  glm::vec3 forward{0.0f, 0.0f, 1.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  /// Metres per second.
  glm::vec3 velocity{0.0f};
  /// Master loudness, 0..1.
  float gain = 1.0f;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  /// "null" or "openal".
  virtual const char* Name() const = 0;
  /// Starts `clip` `offset` seconds in. Returns 0 when no voice is free: the
  /// sound is then not heard, though its source still counts it as playing.
  virtual VoiceId Start(const AudioClipPtr& clip, const VoiceParams& params, float offset) = 0;
  virtual void Update(VoiceId voice, const VoiceParams& params) = 0;
  virtual void SetPaused(VoiceId voice, bool paused) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void SetListener(const ListenerParams& listener) = 0;
  /// Once a frame, after every voice has been updated.
  virtual void EndFrame() {}
  /// Voices started and not yet stopped.
  virtual int ActiveVoices() const = 0;
};

}  // namespace marksman::platform
