// Turns the view from the player's look input: a drag on the screen (the
// "Mouse X" and "Mouse Y" axes of the touch-input layer) turns the camera root
// left, right, up and down. While the view is zoomed the turn slows with the
// field of view, so a drag moves the scope's picture as far as it moves the
// open view's.
//
// The rotation is local to the root's parent (the rig's root, which the level
// turns to face its targets): horizontal 0 and vertical 0 look along the
// parent's forward. In third person the camera control turns the root itself
// and this component only gathers the angles.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace marksman::platform {

class SightsControl;

class LookControl : public Component {
 public:
  /// Degrees of turn per unit of the look axes (ten reference pixels of drag), > 0.
  /// At 0.5 a drag across the whole screen turns the open view about 96 degrees.
  float sensitivity = 0.5f;
  /// The player's own setting on top of `sensitivity`, 0.25..4 (1: as tuned).
  float playerSensitivity = 1.0f;
  /// Scales the turn with the field of view while zoomed.
  bool zoomScalesSensitivity = true;
  /// Vertical limits, degrees (positive looks up).
  float minimumY = -60.0f;
  float maximumY = 60.0f;
  /// Rate per second at which recoil settles back to 0.
  float recoilRecovery = 6.0f;

  /// Yaw in degrees (positive turns right), kept within -360..360.
  float horizontal = 0.0f;
  /// Pitch in degrees (positive looks up), within minimumY..maximumY.
  float vertical = 0.0f;
  /// Recoil kicks added on top of the aim, degrees; they settle back to 0.
  float recoilY = 0.0f;
  float recoilX = 0.0f;
  /// Yaw turned in the last frame, degrees.
  float horizontalDelta = 0.0f;
  /// The yaw and pitch parts of the rotation and the rotation they turn from.
  glm::quat xQuat{1.0f, 0.0f, 0.0f, 0.0f};
  glm::quat yQuat{1.0f, 0.0f, 0.0f, 0.0f};
  glm::quat baseRotation{1.0f, 0.0f, 0.0f, 0.0f};
  /// Game time of the player's last look move, seconds.
  float lastLookTime = 0.0f;
  /// The camera control runs third person: the root is turned by it, not here.
  bool thirdPerson = false;
  /// The third-person camera is circling the idle player.
  bool idleOrbit = false;

  /// For the zoom's field of view; found on the player object when empty.
  Ref<SightsControl> sights;

  /// Turns the view by yaw and pitch degrees, as a drag would.
  void Turn(float yawDegrees, float pitchDegrees);
  /// Sets the aim so that the view looks along `worldDirection` (tools, the driver).
  void LookAlong(const glm::vec3& worldDirection);
  /// The root's rotation relative to its parent for the present angles.
  glm::quat LocalRotation() const;

  void OnFrame() override;
};

}  // namespace marksman::platform
