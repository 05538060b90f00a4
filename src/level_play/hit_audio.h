// The hits heard at the gun: a target's hit sound played beside the player, on
// top of the copy placed at the target. A bottle 60 m out breaks far below the
// shot that broke it; this layer tells the player at once that the shot landed
// and on what, and a short cue follows when the hit books points.
#pragma once

#include <cstdint>

#include "platform/audio/audio_clip.h"
#include "platform/core/engine.h"

namespace marksman {

class HitAudio : public platform::Component {
 public:
  /// Loudness of a hit sound against the shot (played at 1): 0.5 is 6 dB under
  /// it, enough over the shot's own crack that a hit reads as a hit.
  static constexpr float kHitLevel = 0.5f;
  /// Loudness of the points cue against the shot: 0.35 is 9 dB under it.
  static constexpr float kCueLevel = 0.35f;

  /// The player of the open scene; made on the first hit when the scene has none.
  static platform::Ref<HitAudio> Instance;

  /// Played when a hit books points; the game's score cue unless the scene sets another.
  platform::AudioClipPtr scoreCue;

  /// Plays `hit` (may be null: nothing) and, when `pointsBooked`, the score cue,
  /// at the saved "Sound" level (full while the slider has never moved). A clip
  /// already started this frame is not started again: eight pellets on one
  /// plate ring it once, not eight times louder.
  static void Play(const platform::AudioClipPtr& hit, bool pointsBooked);

  void OnCreate() override;
  void OnDestroy() override;

 private:
  void PlayOnce(const platform::AudioClipPtr& clip, float level);

  std::uint64_t frame_ = 0;
  platform::AudioClipPtr startedThisFrame_[4];
};

}  // namespace marksman
