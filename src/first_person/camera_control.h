// The player camera, on the main camera (a child of the camera root, which
// carries the look control and the view animations). Every frame it places
// the view: in first person at a smoothed copy of the player's position raised
// to the eye height, with a small bob; in third person orbiting the player at
// a zoomable distance, pulled in front of obstacles, circling the idle player
// without turning the aim, with an animated return to first person. In either
// mode it dips the weapon briefly when the player lands. In first person the
// current gun's recoil turns the view up (and a little sideways) on top of the
// aim, settling back onto it before the gun is ready again.
//
// Rotations of the camera root and of the camera are kept relative to the
// camera root's parent (the rig's root, turned by the level to face its
// targets); positions are world positions.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_types.h"

namespace marksman::platform {
class InputMap;
class LookControl;
class PlayerBody;
class PlayerMover;
class PlayerStatus;
class SightsControl;
class ViewAnimations;
class WeaponSway;
class WeaponUnit;
class WorldShift;
}  // namespace marksman::platform

namespace marksman {

class PlayerWeapons;

class CameraControl : public platform::Component {
 public:
  /// Seconds the landing dip and the unsmoothed follow last after an abrupt move.
  static constexpr float kAbruptMoveWindow = 0.75f;

  // Fields in declaration order.
  platform::Ref<platform::GameObject> gun;
  platform::Ref<platform::GameObject> playerObj;
  platform::Ref<platform::GameObject> weaponObj;
  platform::Transform* myTransform = nullptr;
  platform::Ref<platform::PlayerMover> PlayerMoverComponent;
  platform::Ref<platform::SightsControl> SightsControlComponent;
  platform::Ref<platform::LookControl> LookControlComponent;
  platform::Ref<platform::WorldShift> WorldShiftComponent;
  platform::Ref<platform::PlayerStatus> PlayerStatusComponent;
  platform::Ref<platform::InputMap> InputComponent;
  platform::Ref<platform::WeaponSway> WeaponSwayComponent;
  platform::Ref<platform::ViewAnimations> ViewAnimationsComponent;
  platform::Ref<platform::Animator> AnimatorComponent;
  platform::Ref<PlayerWeapons> PlayerWeaponsComponent;
  platform::Ref<platform::WeaponUnit> CurrentWeaponUnitComponent;
  platform::Ref<platform::GameObject> PlayerBodyObj;
  platform::Ref<platform::PlayerBody> PlayerBodyComponent;
  bool constantLooking = false;
  glm::vec3 CameraAnglesAnim{0.0f};
  float returnSpeedAmt = 4.0f;
  bool landState = false;
  float landStartTime = 0.0f;
  float landTime = 0.35f;
  float landAmt = 1.0f;
  float landValue = 0.0f;
  float gunDown = 0.0f;
  bool allowThirdPerson = true;
  bool allowFirstPerson = true;
  bool thirdPersonActive = false;
  glm::vec3 dampVel{0.0f};
  float camSmoothSpeed = 0.075f;
  float lerpSpeedAmt = 0.0f;
  platform::Transform* playerObjTransform = nullptr;
  platform::Transform* mainCameraTransform = nullptr;
  float movingTime = 0.0f;
  glm::vec3 targetPos{1.0f, 1.0f, 1.0f};
  glm::vec3 targetPos2{0.0f};
  glm::vec3 camPos{0.0f};
  glm::vec3 tempLerpPos{1.0f, 1.0f, 1.0f};
  float horizontalRotateSpeed = 5.0f;
  float verticalRotateSpeed = 5.0f;
  /// Third-person offset: x to the side, y up, metres.
  glm::vec2 offset{0.35f, 0.5f};
  glm::vec2 offsetAmt{0.0f};
  float minZoom = 1.45f;
  float maxZoom = 10.0f;
  float vertical = 0.0f;
  float horizontal = 0.0f;
  float verticalMin = -25.0f;
  float verticalMax = 85.0f;
  bool angleState = false;
  bool tpState = false;
  float tpPressTime = 0.0f;
  bool tpPressState = true;
  bool rotating = false;
  bool idleRotating = false;
  bool rotated = false;
  float zoomDistance = 0.0f;
  float previousZoomDist = 0.0f;
  bool zoomState = false;
  float sphereSizeTpCol = 0.3f;
  float rayTestPadding = -0.5f;
  float smoothedDistance = 0.0f;
  float targetDistance = 0.0f;
  float currentDistance = 0.0f;
  glm::vec3 direction{0.0f};
  /// Smoothed third-person rotation, relative to the camera root's parent.
  glm::quat camRotation{0.0f, 0.0f, 0.0f, 0.0f};
  bool tpSwitching = false;
  bool tpScopeState = false;
  float fpZoomHeadHeight = 1.27f;
  float tpModeSwitchZoomDist = 0.65f;
  float distanceVelocity = 0.0f;
  float dampVelocity = 0.0f;
  float dampOrg = 0.0f;
  float stancePos = 0.0f;
  float stancePosAmt = 0.0f;
  bool viewUnderwater = false;
  /// Layers that block the third-person camera.
  platform::LayerMask clipMask = platform::kAllLayers;

  /// `angle` wrapped to -360..360 (keeping its sign), then clamped to min..max; degrees.
  static float ClampAngle(float angle, float min, float max);

  void OnStart() override;
  void OnFrame() override;

 private:
  float AdjustLineOfSight(const glm::vec3& target, const glm::vec3& dir) const;
  bool Aiming() const;
  glm::quat ParentRotation() const;
  platform::Transform& CameraRoot() const;
  void ReadToggle(float now, float frameTime);
  void FollowPosition(float now, float frameTime);
  void PlaceThirdPerson(float now);
  void PlaceFirstPerson(float now, float frameTime);
  void LandingDip(float now, float frameTime);

  /// The recoil turn put on the view last frame (taken off before the next is put on).
  glm::quat appliedKick_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace marksman
