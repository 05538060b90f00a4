/*
 * Eases the field of view towards the zoom target and the gun towards the sum of its offsets, late
 * in each frame. The view moves on real time and the gun on game time, so a paused game holds the
 * gun still.
 */
#include "platform/fpkit/sights_control.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/fpkit/player_status.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/math/interpolate.h"
#include "platform/render/camera.h"

namespace marksman::platform {

float SightsControl::TargetFov() const {
  if (!status || !status->zoomed) return defaultFov;
  WeaponUnit* unit = weaponUnit.get();
  if (!unit) return defaultFov;
  // The limits keep the angle usable for a perspective view, whatever the weapon asks for.
  return std::clamp(unit->zoomFov, 1.0f, 179.0f);
}

void SightsControl::OnStart() {
  if (!status) status = GetComponent<PlayerStatus>();
  fieldOfView = defaultFov;
}

void SightsControl::OnLateFrame() {
  // Real time, so that the scope still comes up while the game is paused.
  const float dt = Time::UnscaledDelta();
  fieldOfView = Lerp(fieldOfView, TargetFov(), dt * zoomSpeed);
  if (Camera* camera = viewCamera.get()) camera->fieldOfView = fieldOfView;

  GameObject* gun = gunObj.get();
  if (!gun) return;
  const glm::vec3 wanted{sideMove, raiseMove + jumpAmt + switchMove, 0.0f};
  Transform& t = gun->transform();
  t.SetLocalPosition(Lerp(t.LocalPosition(), wanted, Time::Delta() * gunFollowSpeed));
}

}  // namespace marksman::platform
