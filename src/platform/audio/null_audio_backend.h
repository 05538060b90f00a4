// The silent back end of headless runs and machines without a sound device.
// It keeps every voice it is given, with its settings, so tests can see what
// would be heard, and plays nothing.
#pragma once

#include <vector>

#include "platform/audio/audio_backend.h"

namespace marksman::platform {

class NullAudioBackend : public AudioBackend {
 public:
  struct Voice {
    VoiceId id = 0;
    AudioClipPtr clip;
    VoiceParams params;
    float offset = 0.0f;  ///< seconds into the clip at which it was started
    bool paused = false;
  };

  /// `maxVoices` >= 1: more voices at once than this are refused, as a sound card would.
  explicit NullAudioBackend(int maxVoices = 64);

  const char* Name() const override { return "null"; }
  VoiceId Start(const AudioClipPtr& clip, const VoiceParams& params, float offset) override;
  void Update(VoiceId voice, const VoiceParams& params) override;
  void SetPaused(VoiceId voice, bool paused) override;
  void Stop(VoiceId voice) override;
  void SetListener(const ListenerParams& listener) override { listener_ = listener; }
  int ActiveVoices() const override;

  /// The voice, or nullptr when it is not playing (stopped, refused or stale).
  const Voice* Find(VoiceId voice) const;
  const std::vector<Voice>& voices() const { return voices_; }
  const ListenerParams& listener() const { return listener_; }

 private:
  Voice* FindMutable(VoiceId voice);

  std::vector<Voice> voices_;  ///< fixed slots; id 0 marks a free one
  std::vector<std::uint16_t> generations_;
  ListenerParams listener_;
};

}  // namespace marksman::platform
