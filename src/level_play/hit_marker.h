// The hit marker: a bright cross at the middle of the screen that flashes the
// moment a shot books points on a target, and a short tick of sound with it,
// so every hit is seen even when the target is a speck. It fades over
// kShowSeconds of real time (it shows while game time is stopped too).
// Drawing and sound only: nothing here touches the points or their timing.
#pragma once

#include <cstdint>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace marksman::platform {
class AudioSource;
class Image;
}  // namespace marksman::platform

namespace marksman {

class HitMarker : public platform::Component {
 public:
  /// Seconds of real time the marker takes to fade.
  static constexpr float kShowSeconds = 0.3f;

  /// The marker of the running game scene (set on creation).
  static platform::Ref<HitMarker> Instance;

  /// The cross; its object is shown while the marker fades.
  platform::Ref<platform::Image> mark;
  /// Plays `tick` on a hit; silent when either is missing.
  platform::Ref<platform::AudioSource> audio;
  platform::AudioClipPtr tick;

  /// Shows the marker from full strength now (several hits in a frame show once).
  void Show();
  /// Seconds of real time the marker has left, 0 when hidden.
  float remaining() const { return remaining_; }

  void OnCreate() override;
  void OnFrame() override;
  void OnDestroy() override;

 private:
  float remaining_ = 0.0f;
  std::uint64_t shownFrame_ = ~std::uint64_t{0};
};

}  // namespace marksman
