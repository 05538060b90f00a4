/*
 * Eases a sideways drift towards a target set by this frame's turn, then adds it to the weapon
 * root's position and turns the root towards the camera. The offset is added to wherever the root
 * stands, so the root must be put back at the camera each frame before this runs.
 */
#include "platform/fpkit/weapon_sway.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/fpkit/look_control.h"
#include "platform/math/interpolate.h"

namespace marksman::platform {

void WeaponSway::OnLateFrame() {
  GameObject* camera = cameraObj.get();
  if (!camera) return;
  if (!look) {
    if (Transform* parent = camera->transform().Parent()) look = parent->gameObject().GetComponent<LookControl>();
  }
  const float dt = Time::Delta();
  // At 60 frames per second this is 12 / 60 = 0.2 of the gap; the cap at 1 keeps a long frame from
  // overshooting.
  const float k = std::clamp(dt * smooth, 0.0f, 1.0f);
  float wantSide = 0.0f;
  float wantRaise = 0.0f;
  if (look) {
    wantSide = std::clamp(-look->horizontalDelta * swayAmount, -maxSway, maxSway);
  }
  localSide += (wantSide - localSide) * k;
  localRaise += (wantRaise - localRaise) * k;

  const Transform& cam = camera->transform();
  Transform& root = transform();
  root.SetPosition(root.Position() + cam.Right() * localSide + cam.Up() * localRaise);
  // The rotation closes at least half the gap each frame, and all of it when no time passes.
  root.SetRotation(Slerp(root.Rotation(), cam.Rotation(), dt > 0.0f ? std::max(k, 0.5f) : 1.0f));
}

}  // namespace marksman::platform
