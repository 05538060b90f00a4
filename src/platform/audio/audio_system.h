// The audio service: owns the sound output (OpenAL Soft, or the silent back
// end), runs every enabled source's clock at the start of the frame on real
// time, and late in the frame hands the listener's and the sources' places to
// the output (after game code has moved them).
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/audio/audio_backend.h"
#include "platform/audio/music_player.h"
#include "platform/core/engine.h"

namespace marksman::platform {

class AudioListener;
class AudioSource;

/// Where the listener is this frame, as the sources need it.
struct ListenerState {
  glm::vec3 position{0.0f};
  /// Metres per second.
  glm::vec3 velocity{0.0f};
};

enum class AudioBackendKind {
  /// Silent when the engine is headless; otherwise OpenAL, silent when no device opens.
  Auto,
  Null,
  /// OpenAL even when headless (tests of the real path), silent when no device opens.
  OpenAl,
};

struct AudioDef {
  AudioBackendKind backend = AudioBackendKind::Auto;
  /// When set, what would be heard is written to this WAV file (44.1 kHz stereo,
  /// 16-bit) by OpenAL Soft's own wave output instead of a sound card, headless
  /// too. The output runs on the real clock: the caller paces its frames to it.
  std::filesystem::path recordTo;
  /// Voices that can sound at once, 1..256. Usually 64.
  int maxVoices = 64;
};

class AudioSystem : public Service {
 public:
  explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
  ~AudioSystem() override;

  void BeginFrame() override;
  void LateUpdate() override;

  AudioBackend& backend() { return *backend_; }
  /// The run's music: what the music sources ask for, crossfaded and ducked.
  MusicPlayer& music() { return music_; }
  const MusicPlayer& music() const { return music_; }
  /// Loudness of everything, 0..1 (clamped).
  float masterVolume() const { return master_; }
  void SetMasterVolume(float volume);

  /// The listener that hears: the last one enabled that is still enabled; nullptr if none.
  AudioListener* ActiveListener() const { return listeners_.empty() ? nullptr : listeners_.back(); }
  const ListenerState& listener() const { return listener_; }
  /// Sources whose clocks run (tests, benchmarks).
  std::size_t SourceCount() const { return sources_.size(); }
  /// Those sources, in the order they were enabled.
  const std::vector<AudioSource*>& sources() const { return sources_; }

  // Called by sources and listeners as they are enabled and disabled.
  void Add(AudioSource& source);
  void Remove(AudioSource& source);
  void Add(AudioListener& listener);
  void Remove(AudioListener& listener);

 private:
  std::unique_ptr<AudioBackend> backend_;
  MusicPlayer music_;
  std::vector<AudioSource*> sources_;
  std::vector<AudioListener*> listeners_;
  ListenerState listener_;
  const AudioListener* lastListener_ = nullptr;
  float master_ = 1.0f;
  bool toldNoListener_ = false;
};

/// Adds the audio service to `engine`, once, and returns it. Call right after
/// creating the engine, before any scene is set up.
AudioSystem& InstallAudio(Engine& engine, const AudioDef& def = {});

}  // namespace marksman::platform
