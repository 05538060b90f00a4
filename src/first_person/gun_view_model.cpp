#include "first_person/gun_view_model.h"

#include <algorithm>
#include <cmath>

#include "first_person/gun_cycle.h"
#include "platform/core/engine.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/math/conventions.h"

namespace marksman {

using namespace platform;

void GunViewModel::OnStart() {
  if (!unit) unit = gameObject().GetComponent<WeaponUnit>();
  if (WeaponUnit* u = unit.get()) seenShots_ = u->shotCount();
  for (auto& puff : smoke) {
    if (GameObject* p = puff.get()) p->SetActive(false);
  }
}

void GunViewModel::Kick(float sinceShot) {
  GameObject* model = kickObj.get();
  if (!model) return;
  const WeaponUnit& u = *unit;
  const float share = WeaponUnit::RecoilShare(sinceShot, u.RecoilSettleTime()) * u.recoil;
  // Back into the shoulder and a little up, the muzzle climbing.
  model->transform().SetLocalPosition(restPosition + glm::vec3(0.0f, 0.2f, -1.0f) * (share * kickBack));
  model->transform().SetLocalRotation(QuatFromEuler({-share * kickClimb, 0.0f, 0.0f}));
}

void GunViewModel::CycleAction(float sinceShot) {
  GameObject* part = actionObj.get();
  if (!part) return;
  const bool bolt = action == GunAction::Bolt;
  const ActionPose pose = ActionPoseAt(action, sinceShot, bolt ? gun_cycle::kBoltStart : gun_cycle::kPumpStart,
                                       bolt ? gun_cycle::kBoltLength : gun_cycle::kPumpLength);
  part->transform().SetLocalPosition(actionRest - glm::vec3(0.0f, 0.0f, pose.travel * actionTravel));
  // The handle turns up about the bolt's axis (+Z): out on the right, so a positive turn lifts it.
  part->transform().SetLocalRotation(AngleAxis(pose.lift * boltLift, kForward));
}

void GunViewModel::Flash(float sinceShot, bool newShot) {
  if (GameObject* flash = flashObj.get(); flash && newShot) {
    // Each flash turned and sized a little differently, the same in every run.
    const int n = unit->shotCount();
    flash->transform().SetLocalRotation(AngleAxis(static_cast<float>(n) * 137.5f, kForward));
    flash->transform().SetLocalScale(glm::vec3(1.7f + 0.6f * static_cast<float>((n * 7) % 5) / 4.0f));
  }
  const float glow = sinceShot >= 0.0f && sinceShot < lightTime ? 1.0f - sinceShot / lightTime : 0.0f;
  if (glow <= 0.0f && !lit_) return;
  // The flash's warm light on the gun and the hands.
  for (const auto& m : litMaterials) m->emission = glm::vec3(1.0f, 0.62f, 0.25f) * (0.16f * glow);
  lit_ = glow > 0.0f;
}

void GunViewModel::Smoke(float sinceShot) {
  const float u = sinceShot / smokeTime;
  const bool showing = sinceShot >= 0.0f && u < 1.0f;
  for (std::size_t i = 0; i < smoke.size(); ++i) {
    GameObject* puff = smoke[i].get();
    if (!puff) continue;
    const float own = u - 0.06f * static_cast<float>(i);
    const bool on = showing && own > 0.0f;
    if (puff->activeSelf() != on) puff->SetActive(on);
    if (!on) continue;
    // Curling up and forward, spreading as it rises.
    const float side = (i % 2 == 0 ? 1.0f : -1.0f) * 0.015f * std::sin(own * 6.0f);
    puff->transform().SetLocalPosition({side, 0.01f + 0.09f * own, 0.02f + 0.05f * own + 0.015f * static_cast<float>(i)});
    puff->transform().SetLocalScale(glm::vec3(0.5f + 2.2f * own));
  }
  if (smokeMaterial) smokeMaterial->color.w = showing ? 0.22f * (1.0f - u) * (1.0f - u) : 0.0f;
}

void GunViewModel::OnLateFrame() {
  if (!unit) return;
  const WeaponUnit& u = *unit;
  const float sinceShot = Time::Now() - u.lastFireTime();
  const bool newShot = u.shotCount() != seenShots_;
  seenShots_ = u.shotCount();
  // Long after the shot everything is back at rest: nothing to move.
  const float cycleEnd = action == GunAction::Bolt ? gun_cycle::kBoltStart + gun_cycle::kBoltLength
                                                   : gun_cycle::kPumpStart + gun_cycle::kPumpLength;
  const float busyFor = std::max({u.RecoilSettleTime(), cycleEnd, smokeTime, lightTime});
  if (atRest_ && !newShot && sinceShot > busyFor) return;
  Kick(sinceShot);
  CycleAction(sinceShot);
  Flash(sinceShot, newShot);
  Smoke(sinceShot);
  atRest_ = sinceShot > busyFor;
}

}  // namespace marksman
