// The game scene's player side: a level director, the firing control and the
// player rig on a ground slab, built the way the scene's set-up builds them.
#pragma once

#include "first_person/camera_control.h"
#include "first_person/player_weapons.h"
#include "level_play/shot_fixture.h"
#include "platform/fpkit/look_control.h"
#include "platform/fpkit/player_mover.h"
#include "platform/fpkit/player_status.h"
#include "platform/fpkit/sights_control.h"
#include "scenes/player_rig.h"
#include "scenes/target_builders.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/presentation.h"

namespace marksman::testing {

class RigFixture : public ShotFixture {
 protected:
  /// Builds everything for a level of `type` with `tries` shots and `target` points.
  void BuildLevel(LevelManager::WeaponType type = LevelManager::WeaponType::Sniper, int tries = 5, int target = 100) {
    platform::Engine::BuildScope build(engine);
    platform::Scene& scene = engine.scenes().ActiveScene();
    platform::GameObject& ground = scene.CreateObject("Ground");
    ground.transform().SetPosition({0.0f, -0.5f, 0.0f});
    ground.AddComponent<platform::BoxCollider>().SetSize({200.0f, 1.0f, 200.0f});
    director = &Director(type, tries, target);
    // The firing control before the rig: it must start first.
    platform::GameObject& controlObject = scene.CreateObject("GameManager");
    control = &controlObject.AddComponent<GameManager>();
    gunsPanel = &scene.CreateObject("GunsPanel");
    rig = BuildPlayerRig(scene);
    controls = BuildFiringControls(platform::CreateCanvas("Canvas"), *control);
    scope = &controls.scopeOverlay->gameObject();
    cancel = &controls.cancelButton->gameObject();
    control->Manager = director;
    control->FpsWeapon = rig.weapons;
    control->weaponcamera = rig.weaponCamera;
    control->GunsPanel = gunsPanel;
  }
  /// A bottle of `points` straight ahead of the player's eye, `distance` metres out.
  platform::GameObject& BottleAhead(float distance, int points, float x = 0.0f) {
    platform::GameObject& bottle = engine.CreateObject("Bottle");
    bottle.transform().SetPosition({x, 1.45f, distance});
    AddBottleTarget(bottle, points, director);
    return bottle;
  }
  platform::WeaponUnit& Current() { return *control->CurrentWeapon; }
  /// Holds the fire control for `seconds`, then lets go and runs one more frame.
  void HoldFire(float seconds) {
    engine.input().HoldAxis("Fire1", 1.0f);
    Run(seconds);
    engine.input().HoldAxis("Fire1", 0.0f);
    engine.Frame();
  }

  Manger* director = nullptr;
  GameManager* control = nullptr;
  platform::GameObject* scope = nullptr;
  platform::GameObject* cancel = nullptr;
  platform::GameObject* gunsPanel = nullptr;
  PlayerRig rig;
  FiringControls controls;
};

}  // namespace marksman::testing
