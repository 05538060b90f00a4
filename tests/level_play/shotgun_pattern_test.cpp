// A shotgun laid on the middle of a target within the gun's range puts at
// least half of its pellets on it: on a lone bottle at every distance up to the
// range, and on the nearest target of every shotgun level from its shooting
// position (stands, the ground and the props around it included).
//
// The hits are counted by replacing the weapon's hit report, so nothing breaks
// and every pellet of a shot is counted on its own.
#include <gtest/gtest.h>

#include "first_person/ai.h"
#include "first_person/player_weapons.h"
#include "game_scene_world.h"
#include "level_play/bullet_detecte.h"
#include "level_play/level_catalog.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/math/conventions.h"
#include "platform/physics/collider.h"
#include "rig_fixture.h"
#include "scenes/level_builder.h"
#include "scenes/player_rig.h"

namespace marksman {
namespace {

using namespace platform;

constexpr int kShotsEach = 25;

// Fires `unit` from `eye` at `aim` `kShotsEach` times; returns the fewest
// pellets of one shot that met `target`.
int FewestOnTarget(Engine& engine, WeaponUnit& unit, const glm::vec3& eye, const glm::vec3& aim, const Collider& target) {
  GameObject& view = engine.CreateObject("Eye");
  view.transform().SetPosition(eye);
  view.transform().SetRotation(LookRotation(glm::normalize(aim - eye)));
  unit.viewObj = view;
  int onTarget = 0;
  unit.hitExtension = [&onTarget, &target](const RaycastHit& hit) {
    if (hit.collider == &target) ++onTarget;
  };
  int fewest = unit.pellets;
  for (int shot = 0; shot < kShotsEach; ++shot) {
    unit.bulletsLeft = unit.bulletsPerClip;
    onTarget = 0;
    EXPECT_EQ(unit.Fire(), FireResult::Fired);
    fewest = std::min(fewest, onTarget);
  }
  engine.Destroy(view);
  return fewest;
}

class ShotgunPatternTest : public testing::RigFixture {};

TEST_F(ShotgunPatternTest, EveryShotgunPutsHalfItsPelletsOnABottleAtEveryDistanceUpToItsRange) {
  BuildLevel(LevelManager::WeaponType::Shotgun);
  engine.Frame();
  for (int slot : {kShotgunSlot, kShotgunSlot + 1}) {
    WeaponUnit& unit = *rig.weapons->UnitOfSlot(slot);
    ASSERT_GT(unit.pellets, 1);
    for (float distance : {3.0f, 8.0f, 15.0f, 25.0f, 37.0f, unit.range - 0.5f}) {
      SCOPED_TRACE(unit.gameObject().name() + " at " + std::to_string(distance) + " m");
      GameObject& bottle = BottleAhead(distance, 10);
      engine.Frame();
      const Collider& collider = *bottle.GetComponent<Collider>();
      const glm::vec3 middle = bottle.transform().TransformPoint(collider.center());
      const glm::vec3 eye{0.0f, 1.6f, 0.0f};
      EXPECT_GE(2 * FewestOnTarget(engine, unit, eye, middle, collider), unit.pellets);
      engine.Destroy(bottle);
      engine.Frame();
    }
  }
}

TEST(ShotgunLevels, TheFirstShotAtTheMiddleOfTheNearestTargetPutsHalfThePelletsOnIt) {
  testing::GameWorld w({.level = 1});
  w.Frames(2);
  Manger& director = w.director();
  WeaponUnit& unit = *GameManager::instance->FpsWeapon->UnitOfSlot(kShotgunSlot);
  int levels = 0;
  for (std::size_t i = 0; i < director.L_Props.size(); ++i) {
    if (LevelCatalog::Current().levels[i].record.Weapon_Type != LevelManager::WeaponType::Shotgun) continue;
    ASSERT_TRUE(BuildLevel(*director.gameObject().scene(), director, static_cast<int>(i)));
    GameObject& group = *director.L_Props[i];
    group.SetActive(true);
    w.Frames(1);  // the group's colliders join the physics world
    const glm::vec3 eye = director.P_Position[i]->transform().Position() + glm::vec3(0.0f, 1.6f, 0.0f);
    Collider* nearest = nullptr;
    float nearestDistance = 1e9f;
    for (BulletDetecte* target : group.GetComponentsInChildren<BulletDetecte>()) {
      // People walk about; the props stand where the level puts them.
      if (target->GetComponent<AI>() || (target->transform().Parent() && target->transform().Parent()->gameObject().GetComponent<AI>())) {
        continue;
      }
      Collider* collider = target->GetComponent<Collider>();
      ASSERT_NE(collider, nullptr) << "level " << i + 1;
      const float distance = glm::length(target->transform().TransformPoint(collider->center()) - eye);
      if (distance < nearestDistance) {
        nearestDistance = distance;
        nearest = collider;
      }
    }
    ASSERT_NE(nearest, nullptr) << "level " << i + 1;
    const glm::vec3 middle = nearest->transform().TransformPoint(nearest->center());
    EXPECT_GE(2 * FewestOnTarget(w.engine(), unit, eye, middle, *nearest), unit.pellets)
        << "level " << i + 1 << ": " << nearest->gameObject().name() << " " << nearestDistance << " m off";
    group.SetActive(false);
    ++levels;
  }
  EXPECT_GE(levels, 30) << "the shotgun levels were found";
}

}  // namespace
}  // namespace marksman
