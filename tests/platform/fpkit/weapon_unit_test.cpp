// The weapon's shot: one ray or a spread of pellets, impacts and hit marks,
// the per-hit report, projectiles, the magazine and the reloads.
#include <algorithm>

#include "fpkit_fixture.h"
#include "platform/fpkit/sights_control.h"
#include "platform/physics/rigid_body.h"

namespace marksman::platform::testing {
namespace {

class WeaponUnitTest : public FpkitFixture {};

TEST_F(WeaponUnitTest, SniperTracesOneRayFromTheViewCentreAndMarksWhatItHits) {
  GameObject& near = Box("Near", {0, 0, 10});
  GameObject& far = Box("Far", {0, 0, 20});
  Box("Aside", {3, 0, 10});
  WeaponUnit& unit = Weapon(0, 12, 10.0f);  // pellets and spread mean nothing to a sniper
  engine.Frame();

  ASSERT_EQ(unit.Fire(), FireResult::Fired);
  EXPECT_EQ(unit.lastShotHits(), 1);
  ASSERT_EQ(unit.lastShotDirections().size(), 1u);
  EXPECT_NEAR(unit.lastShotDirections()[0].z, 1.0f, 1e-5f);
  EXPECT_EQ(reported, std::vector<std::string>{"Near"});
  EXPECT_EQ(Marks(near), 1);
  EXPECT_EQ(Marks(far), 0);
  // The mark sits on the face the ray struck and faces back along the ray.
  Transform* mark = near.transform().GetChild(0);
  // The box is one unit deep around z = 10, so its near face is at 9.5.
  EXPECT_NEAR(mark->Position().z, 9.5f, 0.01f);
  EXPECT_NEAR(mark->Forward().z, -1.0f, 1e-3f);
  EXPECT_EQ(unit.bulletsLeft, 4);
  EXPECT_TRUE(unit.shooting);
}

TEST_F(WeaponUnitTest, NoHitMarkTagLeavesNoMarkButTheHitIsStillReported) {
  GameObject& target = Box("Target", {0, 0, 10});
  // The tag holds back only the mark. The report is a separate step of the same hit, so game code
  // still hears of it.
  target.SetTag("NoHitMark");
  WeaponUnit& unit = Weapon(0);
  engine.Frame();
  unit.Fire();
  EXPECT_EQ(Marks(target), 0);
  EXPECT_EQ(Reports("Target"), 1);
}

TEST_F(WeaponUnitTest, HitMarksGoAfterTheirLifetime) {
  GameObject& target = Box("Target", {0, 0, 10});
  WeaponUnit& unit = Weapon(0);
  unit.hitMarkLifetime = 0.5f;
  engine.Frame();
  unit.Fire();
  EXPECT_EQ(Marks(target), 1);
  Run(0.6f);
  EXPECT_EQ(Marks(target), 0);
}

TEST_F(WeaponUnitTest, ShotgunPelletsSpreadOverTheConeAndCanHitSeveralTargets) {
  // The boxes cover x from -1.1 to -0.1 and from 0.1 to 1.1. At their near face, 4.9 away, a 12
  // degree cone reaches about 1.04 to each side, so it takes in both boxes and the gap between
  // them. A pellet may pass through the gap, which is why the hits are compared with the reports
  // and not with 12.
  Box("Left", {-0.6f, 0, 5}, {1.0f, 3.0f, 0.2f});
  Box("Right", {0.6f, 0, 5}, {1.0f, 3.0f, 0.2f});
  WeaponUnit& unit = Weapon(1, 12, 12.0f);
  engine.Frame();
  unit.Fire();
  ASSERT_EQ(unit.lastShotDirections().size(), 12u);
  for (const glm::vec3& d : unit.lastShotDirections()) {
    EXPECT_NEAR(glm::length(d), 1.0f, 1e-4f);
    EXPECT_LE(AngleBetween(d, kForward), 12.0f + 1e-3f);
  }
  EXPECT_GE(Reports("Left"), 1);
  EXPECT_GE(Reports("Right"), 1);
  EXPECT_EQ(unit.lastShotHits(), static_cast<int>(reported.size()));
  EXPECT_EQ(unit.bulletsLeft, 4) << "a spread of pellets is one round";
}

TEST_F(WeaponUnitTest, PelletsAreTracedOneByOneSoWhatABreakTakesAwayIsNotHitAgain) {
  // The report of the first pellet takes the front target out of the world, as
  // a bottle does; the other pellets of the same shot fly on to the one behind.
  GameObject& front = Box("Front", {0, 0, 5});
  Box("Behind", {0, 0, 8});
  // Without spread all six pellets follow the same line, so the counts depend only on the order of
  // tracing: one hits the front box and five go on. Tracing all the rays before reporting would
  // give Front six hits.
  WeaponUnit& unit = Weapon(1, 6, 0.0f);
  unit.hitExtension = [this](const RaycastHit& hit) {
    reported.push_back(hit.gameObject().name());
    if (hit.gameObject().name() == "Front") hit.collider->SetEnabled(false);
  };
  engine.Frame();
  unit.Fire();
  EXPECT_EQ(Reports("Front"), 1);
  EXPECT_EQ(Reports("Behind"), 5);
  EXPECT_EQ(Marks(front), 1);
}

TEST_F(WeaponUnitTest, AHitPushesALooseBodyAlongTheShot) {
  GameObject& can = Box("Can", {0, 0, 6}, glm::vec3(0.3f));
  RigidBody& body = can.AddComponent<RigidBody>();
  // Without gravity the shot is the only thing that moves the can.
  body.SetUseGravity(false);
  WeaponUnit& unit = Weapon(0);
  engine.Frame();
  unit.Fire();
  Run(0.1f);
  EXPECT_GT(body.velocity().z, 1.0f);
  EXPECT_GT(can.transform().Position().z, 6.0f);
}

TEST_F(WeaponUnitTest, ShotsLeaveThePlayerLayerAndTriggersAlone) {
  GameObject& self = Box("Self", {0, 0, 2});
  self.SetLayer(kPlayerLayer);
  GameObject& zone = Box("Zone", {0, 0, 4});
  zone.GetComponent<BoxCollider>()->SetTrigger(true);
  Box("Target", {0, 0, 10});
  WeaponUnit& unit = Weapon(0);
  engine.Frame();
  unit.Fire();
  // Both other boxes stand in the line of fire before the target, and a sniper's ray stops at its
  // first hit. Target alone in the list proves that the ray passed through the two of them.
  EXPECT_EQ(reported, std::vector<std::string>{"Target"});
}

TEST_F(WeaponUnitTest, ProjectileWeaponsSpawnOneCopyPerPelletAlongTheShot) {
  Box("Target", {0, 0, 10});
  WeaponUnit& unit = Weapon(1, 3, 5.0f);
  unit.projectileTemplate = std::make_shared<const Prefab>(Prefab{"Slug", nullptr});
  engine.Frame();
  unit.Fire();
  EXPECT_TRUE(reported.empty()) << "projectiles report through their own contacts";
  std::vector<GameObject*> slugs = engine.FindAllObjects("Slug");
  ASSERT_EQ(slugs.size(), 3u);
  for (std::size_t i = 0; i < slugs.size(); ++i) {
    // Copies are compared with directions by index, so the search must return them in the order
    // they were spawned.
    EXPECT_NEAR(glm::dot(slugs[i]->transform().Forward(), unit.lastShotDirections()[i]), 1.0f, 1e-4f);
  }
}

TEST_F(WeaponUnitTest, AnEmptyMagazineFiresNothingAndReloadsOnItsOwn) {
  Box("Target", {0, 0, 10});
  WeaponUnit& unit = Weapon(0);
  // A reload step as large as the magazine fills it in one go after reloadTime. A step smaller
  // than the magazine, as in the round-by-round test, loads in several inserts.
  unit.bulletsPerClip = unit.bulletsToReload = 2;
  unit.bulletsLeft = 2;
  unit.ammo = 3;
  unit.fireInterval = 0.3f;
  unit.reloadTime = 1.0f;
  engine.Frame();
  EXPECT_EQ(unit.Fire(), FireResult::Fired);
  // No frame runs between these calls, and the second still fires: Fire itself doesn't hold to
  // fireInterval. The interval sets how long the weapon counts as shooting, which delays the
  // automatic reload.
  EXPECT_EQ(unit.Fire(), FireResult::Fired);
  EXPECT_EQ(unit.Fire(), FireResult::Empty);
  EXPECT_EQ(Reports("Target"), 2);
  EXPECT_EQ(unit.bulletsLeft, 0);

  Run(0.35f);  // the shot's recovery is over: the reload begins
  EXPECT_FALSE(unit.shooting);
  EXPECT_TRUE(unit.IsRoutineRunning(WeaponUnit::kReloadRoutine));
  EXPECT_EQ(unit.bulletsLeft, 0);
  // The reload began at about 0.3 seconds and takes 1, so it is over by now. It moved two of the
  // three spare rounds into the magazine, leaving one.
  Run(1.05f);
  EXPECT_EQ(unit.bulletsLeft, 2);
  EXPECT_EQ(unit.ammo, 1);
  // The last spare round is all a further reload can give.
  unit.Fire();
  unit.Fire();
  // Recovery and reload together take 1.3 seconds, so 1.5 covers both.
  Run(1.5f);
  EXPECT_EQ(unit.bulletsLeft, 1);
  EXPECT_EQ(unit.ammo, 0);
}

TEST_F(WeaponUnitTest, RoundByRoundReloadLoadsShellsAndAShotCutsItShort) {
  WeaponUnit& unit = Weapon(1, 6, 5.0f);
  SightsControl& sights = unit.gameObject().AddComponent<SightsControl>();
  unit.sights = sights;
  unit.bulletsPerClip = 4;
  unit.bulletsToReload = 1;
  unit.bulletsLeft = 1;
  unit.ammo = 10;
  unit.shellInsertTime = 0.5f;
  engine.Frame();
  ASSERT_TRUE(unit.StartReload());
  EXPECT_TRUE(sights.reloading);
  // Shells go in at 0.5 and 1.0 seconds, and the third would follow at 1.5. Two are loaded by now:
  // 1 + 2 makes 3 in the magazine, and 10 - 2 leaves 8 spare.
  Run(1.05f);
  EXPECT_EQ(unit.bulletsLeft, 3);
  EXPECT_EQ(unit.bulletsReloaded, 2);
  EXPECT_EQ(unit.ammo, 8);

  // Firing stops the reload routine and also clears the reloading flag on the sights, which would
  // otherwise stay set with no routine left to clear it. The shells already inserted are kept, so
  // the shot takes the magazine from 3 to 2.
  EXPECT_EQ(unit.Fire(), FireResult::Fired);
  EXPECT_FALSE(unit.IsRoutineRunning(WeaponUnit::kReloadRoutine));
  EXPECT_FALSE(sights.reloading);
  EXPECT_EQ(unit.bulletsLeft, 2);
  Run(1.0f);
  EXPECT_EQ(unit.bulletsLeft, 2) << "a magazine that is not empty does not reload by itself";
  // Full, or out of spare rounds: nothing to reload.
  unit.bulletsLeft = 4;
  EXPECT_FALSE(unit.StartReload());
  // The magazine is emptied here so that the lack of spare rounds is the only reason left to
  // refuse.
  unit.bulletsLeft = 0;
  unit.ammo = 0;
  EXPECT_FALSE(unit.StartReload());
}

}  // namespace
}  // namespace marksman::platform::testing
