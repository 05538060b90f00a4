// Weapon sway: the weapon root follows the view's rotation with a small lag,
// and drifts a little to the side and up against the direction the view turns,
// so the gun feels held rather than glued to the screen.
//
// Runs late in the frame, after the weapon inventory has moved the root to the
// camera (add it after the inventory on the weapon root).
#pragma once

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace marksman::platform {

class LookControl;

class WeaponSway : public Component {
 public:
  /// The view the weapon follows (the main camera).
  Ref<GameObject> cameraObj;
  /// For how far the view turned this frame; found on the camera's parent when empty.
  Ref<LookControl> look;
  /// The drift now, metres in the camera's axes (x to the side, y up).
  float localSide = 0.0f;
  float localRaise = 0.0f;
  /// Metres of drift per degree the view turns in a frame.
  float swayAmount = 0.0015f;
  /// Largest drift, metres.
  float maxSway = 0.03f;
  /// Rate per second at which the drift settles and the rotation catches up.
  float smooth = 12.0f;

  void OnLateFrame() override;
};

}  // namespace marksman::platform
