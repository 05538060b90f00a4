// The player's movement state. In this game the player stands at the level's
// shooting position: the mover holds the body where the level put it, probes
// the ground below the capsule every physics step and keeps the flags and
// heights that the weapons and the camera read (all of which stay false for a
// player who only stands and aims, unless something else sets them).
#pragma once

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"

namespace marksman::platform {

class PlayerMover : public Component {
 public:
  // Stance and motion flags.
  bool grounded = false;
  bool sprint = false;          ///< sprinting
  bool sprintActive = false;    ///< the sprint animation is in force
  bool canRun = false;          ///< running is possible now (weapon lowered for it)
  bool proneMove = false;       ///< moving while prone
  bool holdingObject = false;   ///< carrying something in the hands
  bool hideWeapon = false;      ///< weapons are put away and may not be selected
  bool crouched = false;
  bool prone = false;
  bool swimming = false;
  bool jumping = false;
  bool moving = false;

  /// Forward input, -1..1 (only its sign is read by the weapon drop).
  float inputY = 0.0f;
  /// Sideways lean offset of the view in metres (negative left).
  float leanPos = 0.0f;
  /// Eye height above the body's position (its feet), metres. Usually 1.6.
  float midPos = 1.6f;
  /// Smoothing time of eye-height changes (crouching, landing), seconds.
  float camDampTime = 0.1f;
  /// Metres fallen since the body last stood on the ground; 0 on the ground.
  float fallingDistance = 0.0f;

  /// The standing capsule (its height is read by the camera).
  Ref<CapsuleCollider> capsule;
  /// The rig's root: the player object's expected parent.
  Ref<GameObject> mainObj;

  /// Layers the ground probe stands on.
  LayerMask groundMask = kAllLayers;
  /// How far below the feet the ground still counts as under them, metres.
  float groundCheckDistance = 0.2f;

  void OnStart() override;
  void OnPhysicsStep() override;

  /// Runs the ground probe now (the physics step does it on its own).
  void ProbeGround();

 private:
  float airPeakY_ = 0.0f;
};

}  // namespace marksman::platform
