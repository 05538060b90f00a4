// Aiming down the sights: the weapon's position in front of the view and the
// view's field of view.
//
// Late in every frame the gun in hand eases towards its resting place plus the
// offsets other components hand in (side and raise amounts, the landing dip,
// the switch move), and the field of view eases towards the current weapon's
// zoom while the player status is zoomed, back to `defaultFov` otherwise. The
// result is `fieldOfView`, which the view's drawing camera takes over.
#pragma once

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace marksman::platform {

class Camera;
class PlayerStatus;
class WeaponUnit;

class SightsControl : public Component {
 public:
  /// A reload is running on the current weapon.
  bool reloading = false;
  /// Vertical offset of the gun during a switch, metres (-1.2 .. 0; 0 at rest).
  float switchMove = 0.0f;
  /// The gun in hand (a weapon slot object); its transform is the gun transform.
  Ref<GameObject> gunObj;
  /// The unit of the gun in hand.
  Ref<WeaponUnit> weaponUnit;
  /// How much of the view animations' position bob reaches the camera (0 none, 1 all).
  float camPosBobAmtX = 1.0f;
  float camPosBobAmtY = 1.0f;
  /// Rate per second at which a tilt of the camera returns to level, on land and under water.
  float rollReturnSpeed = 4.0f;
  float rollReturnSpeedUnderwater = 2.0f;
  /// Offsets of the gun in metres (x to the side, y up) handed in by the camera and the sway.
  float sideMove = 0.0f;
  float raiseMove = 0.0f;
  /// The landing dip of the gun, metres (negative: lower).
  float jumpAmt = 0.0f;

  /// Vertical field of view without zoom, degrees (1..179).
  float defaultFov = 60.0f;
  /// Field of view now, degrees.
  float fieldOfView = 60.0f;
  /// Rate per second at which the field of view follows the zoom, > 0.
  float zoomSpeed = 12.0f;
  /// Rate per second at which the gun follows its offsets, > 0.
  float gunFollowSpeed = 10.0f;
  /// Where the status's zoomed flag is read; found on this object when empty.
  Ref<PlayerStatus> status;
  /// The camera that draws the view; its field of view follows `fieldOfView`.
  Ref<Camera> viewCamera;

  /// The field of view the view should have now, degrees.
  float TargetFov() const;

  void OnStart() override;
  void OnLateFrame() override;
};

}  // namespace marksman::platform
