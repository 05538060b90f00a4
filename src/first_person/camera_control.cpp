/*
 * Places the player's view once per frame and passes the gun's recoil turn and landing dip on to
 * the weapon code. OnFrame drives everything: it settles which mode is wanted, lets FollowPosition
 * smooth the player's position, builds camPos from that, and hands over to one of the two Place
 * methods. thirdPersonActive is the mode asked for and tpState the mode last set up; where they
 * differ, the Place method first does a one-time handover. OnStart has to run first, since the
 * frame code dereferences the components it looks up.
 */
#include "first_person/camera_control.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "first_person/player_weapons.h"
#include "platform/fpkit/fpkit_layers.h"
#include "platform/fpkit/input_map.h"
#include "platform/fpkit/look_control.h"
#include "platform/fpkit/player_body.h"
#include "platform/fpkit/player_mover.h"
#include "platform/fpkit/player_status.h"
#include "platform/fpkit/sights_control.h"
#include "platform/fpkit/view_animations.h"
#include "platform/fpkit/weapon_sway.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/fpkit/world_shift.h"
#include "platform/math/interpolate.h"
#include "platform/physics/physics_world.h"

namespace marksman {

using namespace platform;

namespace {

constexpr float kNoMaxSpeed = std::numeric_limits<float>::infinity();
const glm::quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

// Yaw of a rotation in degrees, -180..180.
float Yaw(const glm::quat& q) {
  // A yaw above 180 is folded to the negative side, so 270 becomes -90.
  float y = EulerFromQuat(q).y;
  return y > 180.0f ? y - 360.0f : y;
}

}  // namespace

float CameraControl::ClampAngle(float angle, float min, float max) {
  // fmod keeps the sign and does not fold to the short way round: with limits -25..85, 370 gives
  // 10 but 350 gives 85, not -10. Pitch therefore has to come in as a signed angle.
  return std::clamp(std::fmod(angle, 360.0f), min, max);
}

// Falls back to the camera's own transform when it has no parent, so callers get a valid
// reference. It reads myTransform, which OnStart sets before its first use.
Transform& CameraControl::CameraRoot() const {
  Transform* parent = myTransform->Parent();
  return parent ? *parent : *myTransform;
}

// Identity when nothing stands above the root, which makes relative and world rotations the same.
glm::quat CameraControl::ParentRotation() const {
  Transform* above = CameraRoot().Parent();
  return above ? above->Rotation() : kIdentity;
}

bool CameraControl::Aiming() const { return PlayerStatusComponent && PlayerStatusComponent->zoomed; }

void CameraControl::OnStart() {
  myTransform = &transform();
  mainCameraTransform = myTransform;
  AnimatorComponent = GetComponent<Animator>();
  MK_ASSERT(playerObj, "the camera control needs its playerObj (the player's body object)");
  GameObject& player = *playerObj;
  playerObjTransform = &player.transform();
  PlayerMoverComponent = player.GetComponent<PlayerMover>();
  SightsControlComponent = player.GetComponent<SightsControl>();
  WorldShiftComponent = player.GetComponent<WorldShift>();
  PlayerStatusComponent = player.GetComponent<PlayerStatus>();
  InputComponent = player.GetComponent<InputMap>();
  MK_ASSERT(PlayerMoverComponent && SightsControlComponent && PlayerStatusComponent && InputComponent,
            "the player object needs a PlayerMover, a SightsControl, a PlayerStatus and an InputMap");
  weaponObj = PlayerStatusComponent->weaponObj;
  MK_ASSERT(weaponObj, "the player status needs its weaponObj (the weapon root)");
  WeaponSwayComponent = weaponObj->GetComponent<WeaponSway>();
  PlayerWeaponsComponent = weaponObj->GetComponent<PlayerWeapons>();
  GameObject& root = CameraRoot().gameObject();
  LookControlComponent = root.GetComponent<LookControl>();
  ViewAnimationsComponent = root.GetComponent<ViewAnimations>();
  MK_ASSERT(LookControlComponent && ViewAnimationsComponent,
            "the camera's parent (the camera root) needs a LookControl and a ViewAnimations");
  // The player's own capsule never blocks the view of it.
  clipMask &= ~LayerBit(kPlayerLayer);
  // Starts at the full offset, so the first switch to third person has no sideways or upward
  // easing to do.
  offsetAmt = offset;
  currentDistance = 0.0f;
  zoomDistance = 0.0f;
}

// Returns a correction to the zoom distance, not a distance: 0 when the way is clear, negative
// when blocked. With a zoom of 6.5, a hit at 4 and a padding of -0.5 it gives 4 - 6.5 - 0.5 = -3,
// which leaves the camera 3.5 out, half a metre short of the hit.
float CameraControl::AdjustLineOfSight(const glm::vec3& target, const glm::vec3& dir) const {
  if (zoomDistance <= 0.0f) return 0.0f;
  auto hit = Physics::SphereCast(target, sphereSizeTpCol, dir, zoomDistance, clipMask, TriggerQuery::Ignore);
  if (!hit) return 0.0f;
  const GameObject& o = hit->gameObject();
  if (o.CompareTag("Usable") || o.CompareTag("NoHitMark")) return 0.0f;
  return hit->distance - zoomDistance + rayTestPadding;
}

// One key does three things: a press enters third person, a tap begun in third person starts the
// way back, and a longer hold orbits. tpPressState marks a press as already dealt with, so the
// release of the press that entered third person does not leave it again.
void CameraControl::ReadToggle(float now, float frameTime) {
  const InputMap& input = *InputComponent;
  if (input.toggleCameraPress) {
    tpPressTime = now;
    tpPressState = false;
    // Entering third person takes effect on the press.
    if (!thirdPersonActive) {
      thirdPersonActive = true;
      tpPressState = true;
    }
  }
  // Runs every frame the key is up; setting tpPressState at the end makes the tap count once per
  // press.
  if (!input.toggleCameraHold) {
    // A tap that began in third person.
    if (now < tpPressTime + 30.0f * frameTime && !tpPressState) {
      // Third person can end between press and release, for instance through the scope switch in
      // OnFrame; the tap then brings it back.
      if (!thirdPersonActive) {
        thirdPersonActive = true;
      } else if (allowFirstPerson && !tpSwitching) {
        // Only requests the return. PlaceThirdPerson animates it and clears thirdPersonActive when
        // the camera has come in.
        tpSwitching = true;
      }
    }
    rotating = false;
    // Released while standing, the orbit leaves the aim alone. Released while moving, rotated
    // stays set and PlaceThirdPerson takes the yaw over from the root.
    if (idleRotating) rotated = false;
    tpPressState = true;
  }
  if (input.toggleCameraHold && now > tpPressTime + 0.2f && !Aiming()) rotating = true;
}

void CameraControl::FollowPosition(float now, float frameTime) {
  const float smoothFrame = Time::SmoothDelta();
  const PlayerMover& mover = *PlayerMoverComponent;
  targetPos = playerObjTransform->Position();
  // Leaning shifts the view in first person only; the orbit stays centred on the body.
  if (!thirdPersonActive) targetPos += playerObjTransform->Right() * mover.leanPos;

  float smoothTime = 0.0f;
  const WorldShift* shift = WorldShiftComponent.get();
  // Just after a world shift the smoothed position is put straight on the player, so the view does
  // not glide across the jump in coordinates.
  if (shift && now < shift->lastShiftTime + 0.1f * Time::Scale()) {
    tempLerpPos = playerObjTransform->Position();
    smoothTime = lerpSpeedAmt;
  } else if (now < movingTime + kAbruptMoveWindow) {
    // Clearing lerpSpeedAmt as well lets the smoothing grow back from nothing after the window: at
    // one unit per second it needs 0.075 s to reach camSmoothSpeed.
    lerpSpeedAmt = 0.0f;
    smoothTime = 0.0f;
  } else {
    const Transform* expected = nullptr;
    if (!PlayerStatusComponent->removePrefabRoot && mover.mainObj) expected = &mover.mainObj->transform();
    // A player attached to any parent other than the expected one is followed far more tightly,
    // 0.01 s against 0.075 s, so the view does not trail behind that parent's motion.
    const float wanted = playerObjTransform->Parent() == expected ? camSmoothSpeed : 0.01f;
    lerpSpeedAmt = MoveTowards(lerpSpeedAmt, wanted, frameTime);
    smoothTime = lerpSpeedAmt;
  }
  tempLerpPos = SmoothDamp(tempLerpPos, targetPos, dampVel, smoothTime, kNoMaxSpeed, smoothFrame);
  // The eye height has its own damping, apart from the position. It runs in third person too,
  // though only first person adds it, so it is up to date on return.
  dampOrg = SmoothDamp(dampOrg, mover.midPos, dampVelocity, mover.camDampTime, kNoMaxSpeed, smoothFrame);
}

void CameraControl::PlaceThirdPerson(float now) {
  const float smoothFrame = Time::SmoothDelta();
  const float frameTime = Time::Delta();
  LookControl& look = *LookControlComponent;
  Transform& root = CameraRoot();
  const glm::vec3 up = playerObjTransform->Up();
  const glm::quat parentRotation = ParentRotation();

  // Entry into third person, once per switch. The camera starts close, at 0.65 - 0.2 = 0.45 (0.3
  // when sprinting), and eases out towards 10 * 0.65 = 6.5.
  if (!tpState) {
    look.lastLookTime = now;
    look.horizontal = Yaw(root.LocalRotation());
    // Seeds the smoothed rotation, which is all zeros until the first entry and could not be
    // interpolated from.
    camRotation = root.LocalRotation();
    currentDistance = 0.0f;
    smoothedDistance = tpModeSwitchZoomDist - (PlayerMoverComponent->sprint ? 0.35f : 0.2f);
    zoomDistance = maxZoom * 0.65f;
    if (WeaponSwayComponent) WeaponSwayComponent->SetEnabled(false);
    tpState = true;
  }

  if (weaponObj) weaponObj->transform().SetRotation(myTransform->Rotation());
  look.thirdPerson = true;
  // Positive vertical looks up, hence the minus sign where it becomes a pitch. The look control's
  // recoil is already included here, which the return to first person relies on.
  vertical = ClampAngle(look.vertical + look.recoilY, verticalMin, verticalMax);
  horizontal = ClampAngle(look.horizontal, -360.0f, 360.0f);
  // At 60 frames a second this covers 15% of the gap per frame: from 0.45 towards 6.5, the first
  // step reaches about 1.36.
  smoothedDistance = Lerp(smoothedDistance, zoomDistance, smoothFrame * 9.0f);
  targetPos2 = camPos + up * offsetAmt.y * 1.25f;
  // The division needs a time scale above zero, which OnFrame checks before calling.
  camRotation = Slerp(camRotation, QuatFromEuler({-vertical, horizontal, 0.0f}), smoothFrame * 0.35f * 60.0f / Time::Scale());
  // At zero distance the side offset cannot be divided, so the last direction is kept.
  if (smoothedDistance != 0.0f) {
    // The side offset is divided by the distance because the final placement multiplies by it
    // again: 0.35 / 6.5 * 6.5 gives the same 0.35 at any unblocked zoom.
    const glm::vec3 away = -kForward - kRight * (offsetAmt.x / smoothedDistance);
    direction = parentRotation * (camRotation * away);
  }

  const WeaponUnit* unit = CurrentWeaponUnitComponent.get();
  const float switchTime = PlayerWeaponsComponent ? PlayerWeaponsComponent->switchTime : 0.0f;
  if (tpSwitching) {
    // The animated return to first person.
    offsetAmt.x = Lerp(offsetAmt.x, 0.0f, smoothFrame * 6.0f);
    offsetAmt.y = Lerp(offsetAmt.y, fpZoomHeadHeight, smoothFrame * 6.0f);
    zoomDistance = tpModeSwitchZoomDist;
    currentDistance = SmoothDamp(currentDistance, 0.0f, distanceVelocity, 0.075f, kNoMaxSpeed, frameTime);
    // The distance eases towards 0.65 and would take long to arrive, so the switch is made once it
    // is below 0.85. tpState stays set, and the next frame's PlaceFirstPerson does the handover.
    if (smoothedDistance < tpModeSwitchZoomDist + 0.2f) {
      currentDistance = smoothedDistance = targetDistance = zoomDistance = 0.0f;
      if (PlayerBodyComponent) PlayerBodyComponent->lastFirstPersonTime = now;
      const CapsuleCollider* capsule = PlayerMoverComponent->capsule.get();
      const float height = capsule ? capsule->height() : 2.0f;
      targetPos2 = camPos + up * offsetAmt.y * (height * 0.5f);
      thirdPersonActive = false;
      tpSwitching = false;
    }
  } else {
    targetDistance = AdjustLineOfSight(targetPos2, direction);
    // Eases to the correction but never lags it by more than 0.5 when pulling in. For a correction
    // of -3 the value is at most -2.5 at once, so a zoom of 6.5 drops straight to the hit at 4 and
    // then eases to 3.5.
    currentDistance = std::min(targetDistance + 0.5f, SmoothDamp(currentDistance, targetDistance, distanceVelocity,
                                                                 0.15f, kNoMaxSpeed, frameTime));
    offsetAmt.x = Lerp(offsetAmt.x, offset.x, smoothFrame * 6.0f);
    offsetAmt.y = Lerp(offsetAmt.y, offset.y, smoothFrame * 6.0f);
    if (Aiming()) {
      // The zoom is saved once, as aiming begins and before minZoom overwrites it, so that
      // lowering the sights can restore it.
      if (!zoomState) {
        zoomState = true;
        previousZoomDist = zoomDistance;
      }
      if (unit && now > switchTime + unit->readyTime && unit->meleeSwingDelay == 0.0f) zoomDistance = minZoom;
    } else {
      if (zoomState) {
        zoomState = false;
        zoomDistance = previousZoomDist;
      }
      if (rotating) {
        const float wheel = Engine::Current().input().GetAxis("Mouse Scroll Wheel");
        // Scrolling forward comes closer: an axis value of 0.1 takes 0.5 off the distance.
        zoomDistance = std::clamp(zoomDistance - 5.0f * wheel, minZoom, maxZoom);
      }
    }
  }

  // Orbit choice: circle the idle player, or carry the aim.
  const InputMap& input = *InputComponent;
  const bool offhand = PlayerWeaponsComponent && PlayerWeaponsComponent->offhandThrowActive;
  const float releaseTimer = unit ? unit->releaseTimer : -1000.0f;
  // Holding the key to orbit overrides every other condition. Otherwise any movement, attack or
  // aiming, or a shot within the last 0.1 s, gives the camera back to the aim.
  const bool idle = rotating || (input.moveX == 0.0f && input.moveY == 0.0f && !input.fireHold &&
                                 !input.grenadeHold && !input.meleePress && now >= releaseTimer + 0.1f &&
                                 !offhand && !constantLooking && !Aiming());
  // The idle orbit moves just the camera and leaves the root's aim untouched; the aiming case
  // moves the root with the camera at rest beneath it.
  Transform* moved = nullptr;
  if (idle) {
    if (angleState) {
      // The root takes the camera's rotation and the camera stays as it was.
      const glm::quat cameraRotation = myTransform->Rotation();
      root.SetRotation(cameraRotation);
      myTransform->SetRotation(cameraRotation);
      angleState = false;
    }
    if (rotating && (input.moveX != 0.0f || input.moveY != 0.0f)) {
      rotated = true;
      idleRotating = false;
    } else {
      idleRotating = true;
    }
    look.idleOrbit = true;
    myTransform->SetRotation(parentRotation * camRotation);
    moved = myTransform;
  } else {
    if (!angleState) {
      if (rotated) {
        look.horizontal = Yaw(root.LocalRotation());
        rotated = false;
      }
      // Drops the offset and turn left from orbiting, or they would add to the root's. The recoil
      // turn goes with them, so appliedKick_ must be reset too.
      myTransform->SetLocalPosition(glm::vec3(0.0f));
      myTransform->SetLocalRotation(kIdentity);
      appliedKick_ = kIdentity;
      angleState = true;
    }
    idleRotating = false;
    look.idleOrbit = false;
    root.SetLocalRotation(camRotation);
    moved = &root;
  }
  // currentDistance is the obstacle correction, zero or below once settled, so the sum is the zoom
  // shortened by what blocks it.
  moved->SetPosition(camPos + direction * (currentDistance + smoothedDistance) + up * offsetAmt.y);
  if (!PlayerMoverComponent->moving && SightsControlComponent) {
    SightsControlComponent->sideMove = 0.0f;
    SightsControlComponent->raiseMove = 0.0f;
  }
}

void CameraControl::PlaceFirstPerson(float now, float frameTime) {
  LookControl& look = *LookControlComponent;
  Transform& root = CameraRoot();
  // Handover from third person, once per switch: the last third-person angles go into the look
  // control, so the view carries on in the same direction.
  if (tpState) {
    look.lastLookTime = now;
    look.SetEnabled(false);
    root.SetLocalRotation(QuatFromEuler({-vertical, horizontal, 0.0f}));
    myTransform->SetLocalRotation(kIdentity);
    appliedKick_ = kIdentity;
    look.SetEnabled(true);
    look.horizontal = horizontal;
    look.vertical = vertical;
    look.horizontalDelta = 0.0f;
    // vertical already contains this recoil, so keeping it would count it twice.
    look.recoilY = 0.0f;
    look.recoilX = 0.0f;
    look.xQuat = look.yQuat = look.baseRotation = kIdentity;
    if (WeaponSway* sway = WeaponSwayComponent.get()) {
      sway->SetEnabled(true);
      sway->localSide = 0.0f;
      sway->localRaise = 0.0f;
    }
    tpState = false;
  }
  // The root goes first, because moving it carries the camera along.
  root.SetPosition(camPos);
  myTransform->SetPosition(camPos);
  look.thirdPerson = false;
  const SightsControl& sights = *SightsControlComponent;
  // In the first second of a scene any leftover roll is removed quickly.
  if (Time::SinceSceneLoad() < 1.0f) {
    returnSpeedAmt = 32.0f;
  } else {
    returnSpeedAmt = viewUnderwater ? sights.rollReturnSpeedUnderwater : sights.rollReturnSpeed;
  }
  // The roll settles on the view without last frame's recoil; this frame's goes on top.
  const glm::quat settled = Slerp(myTransform->LocalRotation() * glm::inverse(appliedKick_), kIdentity, frameTime * returnSpeedAmt);
  glm::quat kick = kIdentity;
  if (WeaponUnit* unit = CurrentWeaponUnitComponent.get()) {
    const glm::vec2 recoil = unit->RecoilKick(now);
    if (recoil != glm::vec2(0.0f)) kick = QuatFromEuler({-recoil.x, recoil.y, 0.0f});
    unit->viewKick = kick;
    unit->viewKickObj = gameObject();
  }
  // The kick is multiplied on the right, matching the inverse that takes it off next frame; in
  // another order it would not cancel and the view would drift from the aim.
  myTransform->SetLocalRotation(settled * kick);
  appliedKick_ = kick;
}

// The dip falls for half of landTime and rises for the other half. With the defaults it reaches
// about -0.175, which gives a gunDown of about -0.053, or -0.018 when aiming.
void CameraControl::LandingDip(float now, float frameTime) {
  const PlayerMover& mover = *PlayerMoverComponent;
  // landState allows one dip per landing; it is rearmed by a jump or a fall of 1.25 or more, once
  // the previous dip is over.
  if (mover.fallingDistance < 1.25f && !mover.jumping) {
    if (!landState) {
      landStartTime = now;
      landState = true;
    }
  } else if (landState && now > landStartTime + landTime) {
    landState = false;
  }
  if (now < landStartTime + landTime) {
    // The cap keeps one long frame from throwing the gun far down.
    const float step = landAmt * std::min(0.1f, frameTime);
    if (now < landStartTime + landTime * 0.5f) {
      landValue -= step;
    } else {
      landValue += step;
    }
  } else {
    // Clears what remains when the frames down and up did not add up evenly.
    landValue = 0.0f;
  }
  gunDown = landValue * (Aiming() ? 0.1f : 0.3f);
  if (SightsControlComponent) SightsControlComponent->jumpAmt = now > movingTime + kAbruptMoveWindow ? gunDown : 0.0f;
}

// The order matters: the mode is settled first, since the smoothed position and camPos depend on
// it, and the placing comes last. The dip runs outside the pause check, but with a frame time of
// zero its step is zero.
void CameraControl::OnFrame() {
  const float now = Time::Now();
  const float frameTime = Time::Delta();
  // Not while paused: the view holds still.
  if (Time::Scale() > 0.0f && frameTime > 0.0f && Time::SmoothDelta() > 0.0f && now > 0.0f) {
    if (PlayerWeaponsComponent && PlayerWeaponsComponent->CurrentWeaponUnitComponent.get() != CurrentWeaponUnitComponent.get()) {
      // The gun put away takes no recoil of the view with it.
      if (WeaponUnit* old = CurrentWeaponUnitComponent.get()) old->viewKick = kIdentity;
      CurrentWeaponUnitComponent = PlayerWeaponsComponent->CurrentWeaponUnitComponent;
    }
    if (allowThirdPerson) ReadToggle(now, frameTime);

    const WeaponUnit* unit = CurrentWeaponUnitComponent.get();
    if (unit && unit->fpZoomInThirdPerson) {
      const float switchTime = PlayerWeaponsComponent ? PlayerWeaponsComponent->switchTime : 0.0f;
      // Some guns aim in first person even from third. tpScopeState remembers that the view has to
      // go back when the sights come down.
      if (Aiming() && thirdPersonActive && now > switchTime + unit->readyTime) {
        tpScopeState = true;
        thirdPersonActive = false;
      }
      if (tpScopeState && !Aiming()) {
        thirdPersonActive = true;
        tpScopeState = false;
      }
    } else {
      // Changing to a gun without this behaviour forgets the pending return, so the view stays in
      // the mode it is in.
      tpScopeState = false;
    }

    if (const Animator* animator = AnimatorComponent.get(); animator && animator->CurrentStateInfo(0).normalizedTime > 0.99f) {
      CameraAnglesAnim = glm::vec3(0.0f);
    }

    FollowPosition(now, frameTime);

    const PlayerMover& mover = *PlayerMoverComponent;
    // With the usual offset of 0.5 the view goes up 0.25 when moving crouched, down 0.35 when
    // prone and down 0.15 when aiming while swimming. Only the third-person camPos uses it.
    if (mover.crouched && mover.moving) {
      stancePos = offsetAmt.y * 0.5f;
    } else if (mover.prone) {
      stancePos = offsetAmt.y * -0.7f;
    } else if (mover.swimming && Aiming()) {
      stancePos = offsetAmt.y * -0.3f;
    } else {
      stancePos = 0.0f;
    }
    stancePosAmt = Lerp(stancePosAmt, stancePos, frameTime * 4.0f);

    if (thirdPersonActive) {
      camPos = tempLerpPos + playerObjTransform->Up() * stancePosAmt;
    } else {
      const ViewAnimations& view = *ViewAnimationsComponent;
      const SightsControl& sights = *SightsControlComponent;
      camPos = tempLerpPos + playerObjTransform->Right() * (view.camPosAnimX * sights.camPosBobAmtX);
      camPos.y += dampOrg + view.camPosAnimY * sights.camPosBobAmtY;
    }

    if (thirdPersonActive) {
      // No recoil turn in third person: the camera there is placed whole every frame.
      if (WeaponUnit* held = CurrentWeaponUnitComponent.get()) held->viewKick = kIdentity;
      PlaceThirdPerson(now);
    } else {
      PlaceFirstPerson(now, frameTime);
    }
  }
  LandingDip(now, frameTime);
}

}  // namespace marksman
