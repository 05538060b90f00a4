// The player's aim sensitivity: a saved setting from 0.25x to 4x that scales
// how far a drag (a finger on the screen or the look pad, or the mouse) turns
// the view. A stored value out of range is clamped, with one log line.
//
// AimSensitivity sits beside the player's look control and hands it the
// setting every frame, so a change in the settings applies at once.
#pragma once

#include <optional>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace marksman::platform {
class LookControl;
}

namespace marksman {

inline constexpr float kMinAimSensitivity = 0.25f;
inline constexpr float kMaxAimSensitivity = 4.0f;

/// The saved aim sensitivity, 0.25..4; 1 when none is saved.
float SavedAimSensitivity();

class AimSensitivity : public platform::Component {
 public:
  /// The look control it scales; on start, the one on this object when not set.
  platform::Ref<platform::LookControl> look;

  void OnStart() override;
  void OnFrame() override;
};

}  // namespace marksman
