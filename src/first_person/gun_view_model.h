// The gun in the player's hands, moved by what the gun does: the recoil
// pushes the model back and tips its muzzle up, the rifle's bolt lifts, draws
// back and returns, the shotgun's pump (and the hand on it) draws back and
// returns, the muzzle flash turns and lights the gun for a moment, and a wisp
// of smoke rises from the muzzle. On the gun's slot object beside its
// WeaponUnit; everything here is presentation and changes no shot.
//
// Timings: the recoil follows WeaponUnit::RecoilShare, the action the cycle
// timings of first_person/gun_cycle.h, all in game seconds since the shot.
#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "assets/gun_models.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/render/material.h"

namespace marksman::platform {
class WeaponUnit;
}

namespace marksman {

class GunViewModel : public platform::Component {
 public:
  /// The gun whose shots move the model; found on this object when empty.
  platform::Ref<platform::WeaponUnit> unit;
  /// The model's root (moved by the recoil) and where it rests, local to its parent.
  platform::Ref<platform::GameObject> kickObj;
  glm::vec3 restPosition{0.0f};
  /// The bolt's object (turned about its local Z and slid back) or the pump's (slid back).
  platform::Ref<platform::GameObject> actionObj;
  glm::vec3 actionRest{0.0f};
  GunAction action = GunAction::Bolt;
  /// Degrees the bolt handle lifts; metres the bolt or pump travels.
  float boltLift = 60.0f;
  float actionTravel = 0.08f;
  /// The flash object the WeaponUnit shows for a moment after each shot.
  platform::Ref<platform::GameObject> flashObj;
  /// Smoke puffs, hidden at rest, and their one shared material.
  std::vector<platform::Ref<platform::GameObject>> smoke;
  std::shared_ptr<platform::Material> smokeMaterial;
  /// The gun's own materials, lit up by the flash.
  std::vector<std::shared_ptr<platform::Material>> litMaterials;
  /// Metres the model moves back per degree of recoil, and degrees its muzzle climbs.
  float kickBack = 0.01f;
  float kickClimb = 1.6f;
  /// Seconds the flash lights the gun; seconds a smoke wisp lasts.
  float lightTime = 0.06f;
  float smokeTime = 0.9f;

  void OnStart() override;
  void OnLateFrame() override;

 private:
  void Kick(float sinceShot);
  void CycleAction(float sinceShot);
  void Flash(float sinceShot, bool newShot);
  void Smoke(float sinceShot);

  int seenShots_ = 0;
  bool lit_ = false;
  /// Placed at rest after the last shot's moves ended.
  bool atRest_ = false;
};

}  // namespace marksman
