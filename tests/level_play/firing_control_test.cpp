// The firing control's rhythm: press and hold raises the scope, 0.2 s of real
// time make the shot ready, release fires one shot and uses one try; a tap,
// an empty magazine and a cancel fire nothing.
#include "rig_fixture.h"

namespace marksman::testing {
namespace {

using namespace platform;

class FiringControlTest : public RigFixture {};

TEST_F(FiringControlTest, TheLevelsFamilyPicksTheFirstWeaponAndItIsTheOneShown) {
  struct Case {
    LevelManager::WeaponType type;
    int slot;
    int category;
  };
  // A sniper level starts on slot 3 with category 0, a shotgun level on slot 1 with category 1.
  for (const Case& c : {Case{LevelManager::WeaponType::Sniper, 3, 0}, Case{LevelManager::WeaponType::Shotgun, 1, 1}}) {
    SCOPED_TRACE(c.slot);
    BuildLevel(c.type);
    engine.Frame();
    EXPECT_EQ(rig.weapons->firstWeapon, c.slot);
    EXPECT_EQ(control->CurrentWeapon.get(), rig.weapons->UnitOfSlot(c.slot));
    EXPECT_EQ(Current().WeaponCat, c.category);
    EXPECT_EQ(rig.weapons->currentWeapon, c.slot);
    EXPECT_TRUE(rig.slots[static_cast<std::size_t>(c.slot)]->activeSelf());
    EXPECT_FALSE(cancel->activeSelf());
    EXPECT_EQ(GameManager::BULLETSLeft, 5) << "the director hands over the tries";
    // Both cases share one engine, so the first rig is destroyed and a frame is run before the
    // second is built. Otherwise two firing controls could be found at once.
    for (GameObject* o : engine.scenes().ActiveScene().RootObjects()) engine.Destroy(*o);
    engine.Frame();
  }
}

TEST_F(FiringControlTest, HoldingRaisesTheScopeAndAReleaseAfterTheWaitFiresOneShot) {
  BuildLevel(LevelManager::WeaponType::Sniper, 5, 100);
  BottleAhead(20.0f, 15);
  engine.Frame();
  PlayerStatus& status = *rig.status;
  const int magazine = Current().bulletsLeft;

  engine.input().HoldAxis("Fire1", 1.0f);
  // 0.1 s is short of the 0.2 s wait, so the scope is rising but the shot is not ready. The
  // further 0.15 s below brings the hold to 0.25 s, past the wait.
  Run(0.1f);
  EXPECT_TRUE(status.zoomed);
  EXPECT_FALSE(control->fireReadyNow());
  EXPECT_FALSE(scope->activeSelf());
  EXPECT_FALSE(gunsPanel->activeSelf()) << "the gun panel goes away as the scope comes up";
  Run(0.15f);
  EXPECT_TRUE(control->fireReadyNow());
  EXPECT_TRUE(scope->activeSelf()) << "a sniper shows the scope overlay";
  EXPECT_FALSE(rig.weaponCamera->activeSelf());
  EXPECT_TRUE(cancel->activeSelf());
  EXPECT_LT(rig.body->GetComponent<SightsControl>()->fieldOfView, 20.0f) << "and zooms strongly";

  engine.input().HoldAxis("Fire1", 0.0f);
  engine.Frame();
  EXPECT_EQ(GameManager::BULLETSLeft, 4);
  EXPECT_EQ(Current().bulletsLeft, magazine - 1);
  EXPECT_EQ(Record(*director).C_Score, 15) << "the shot hit the bottle";
  EXPECT_FALSE(status.zoomed);
  EXPECT_FALSE(scope->activeSelf());
  EXPECT_TRUE(rig.weaponCamera->activeSelf());
  EXPECT_FALSE(cancel->activeSelf());
  EXPECT_FALSE(control->fireReadyNow());
  // WaitBullet in the director books Try_No after 0.5 s of game time. BULLETSLeft has dropped
  // already, on the frame of the release.
  Run(0.6f);
  EXPECT_EQ(Record(*director).Try_No, 4) << "the director books the try half a second later";
  EXPECT_EQ(GameManager::BULLETSLeft, 4) << "one release, one shot";
}

TEST_F(FiringControlTest, ATapShorterThanTheWaitFiresNothingAndUsesNoTry) {
  BuildLevel();
  BottleAhead(20.0f, 15);
  // Lets the director's own booking from OnStart, due after 0.5 s, finish first, so that it cannot
  // be mistaken for one caused by the tap.
  Run(1.0f);
  const int magazine = Current().bulletsLeft;
  // 0.15 s stays below the 0.2 s the shot needs.
  HoldFire(0.15f);
  EXPECT_EQ(GameManager::BULLETSLeft, 5);
  EXPECT_EQ(Current().bulletsLeft, magazine);
  EXPECT_EQ(Record(*director).C_Score, 0);
  EXPECT_FALSE(rig.status->zoomed);
  // Waits past the half second of a try booking, so a try wrongly used by the tap would show up
  // here.
  Run(1.0f);
  EXPECT_EQ(Record(*director).Try_No, 5);
}

TEST_F(FiringControlTest, AShotgunNeverShowsTheScopeOverlayAndZoomsLightly) {
  BuildLevel(LevelManager::WeaponType::Shotgun);
  engine.Frame();
  engine.input().HoldAxis("Fire1", 1.0f);
  Run(0.4f);
  EXPECT_TRUE(control->fireReadyNow());
  EXPECT_FALSE(scope->activeSelf());
  EXPECT_TRUE(rig.weaponCamera->activeSelf());
  EXPECT_TRUE(cancel->activeSelf());
  const float fov = rig.body->GetComponent<SightsControl>()->fieldOfView;
  // Zoomed in, but far less than a rifle's scope.
  EXPECT_LT(fov, rig.body->GetComponent<SightsControl>()->defaultFov - 20.0f);
  // The shotgun's view must stay wider than twice the sniper's zoomed one. Together with the check
  // above this brackets the light zoom without fixing an exact angle.
  EXPECT_GT(fov, 2.0f * rig.weapons->UnitOfSlot(kSniperSlot)->zoomFov);
  engine.input().HoldAxis("Fire1", 0.0f);
  engine.Frame();
  EXPECT_EQ(GameManager::BULLETSLeft, 4);
}

TEST_F(FiringControlTest, AnEmptyMagazineRaisesNothingAndItsReleaseFiresNothing) {
  BuildLevel();
  engine.Frame();
  // Both the rounds in the magazine and the ammo count go to zero, so the hold has nothing to
  // fire.
  Current().bulletsLeft = 0;
  Current().ammo = 0;
  engine.input().HoldAxis("Fire1", 1.0f);
  Run(0.4f);
  EXPECT_FALSE(rig.status->zoomed);
  EXPECT_FALSE(control->fireReadyNow());
  engine.input().HoldAxis("Fire1", 0.0f);
  engine.Frame();
  EXPECT_EQ(GameManager::BULLETSLeft, 5);
}

TEST_F(FiringControlTest, AShotAfterTheLastTryIsStillFiredAndCounted) {
  BuildLevel(LevelManager::WeaponType::Sniper, 1, 1000);
  BottleAhead(20.0f, 15);
  Run(1.0f);
  const int magazine = Current().bulletsLeft;
  HoldFire(0.3f);
  // The single try is used up: 1 - 1 = 0. The next release takes the count to -1, because firing
  // does not stop at zero.
  EXPECT_EQ(GameManager::BULLETSLeft, 0);
  BottleAhead(25.0f, 20);
  engine.Frame();
  HoldFire(0.3f);
  EXPECT_EQ(GameManager::BULLETSLeft, -1) << "the tries are not tested before firing";
  EXPECT_EQ(Current().bulletsLeft, magazine - 2);
  // The first bottle gave 15 points and the second 20, which makes 35.
  EXPECT_EQ(Record(*director).C_Score, 35) << "and the late shot still scores";
}

TEST_F(FiringControlTest, ACancelWithTheFingerKeptDownFiresNothingUntilTheFingerLifts) {
  BuildLevel();
  engine.Frame();
  engine.input().HoldAxis("Fire1", 1.0f);
  Run(0.3f);
  // The cancel only means something once the shot is ready, so the test stops here if it is not.
  ASSERT_TRUE(control->fireReadyNow());
  control->OnCancel();
  EXPECT_TRUE(GameManager::fireCanceled);
  EXPECT_FALSE(cancel->activeSelf());
  EXPECT_FALSE(rig.status->zoomed);
  Run(0.5f);  // the finger stays down: the control is dead
  EXPECT_FALSE(control->fireReadyNow());
  EXPECT_FALSE(rig.status->zoomed);
  engine.input().HoldAxis("Fire1", 0.0f);
  // The frame that sees the finger up clears fireCanceled. That same release must not fire, which
  // is why the count is still 5.
  engine.Frame();
  EXPECT_FALSE(GameManager::fireCanceled);
  EXPECT_EQ(GameManager::BULLETSLeft, 5);
  // The next press works again.
  HoldFire(0.3f);
  EXPECT_EQ(GameManager::BULLETSLeft, 4);
}

TEST_F(FiringControlTest, TheWaitCountsRealTimeSoAShotCanBeReadiedWhilePaused) {
  BuildLevel();
  Run(1.0f);
  // From here the hold is measured in real time while game time stands still.
  Time::SetScale(0.0f);
  HoldFire(0.3f);
  EXPECT_EQ(GameManager::BULLETSLeft, 4);
  Run(1.0f);  // no game time passes
  // The director's WaitBullet waits on game time, so neither the second above nor these 60 frames
  // may complete it.
  engine.Frames(60);
  EXPECT_EQ(Record(*director).Try_No, 5) << "the bookkeeping waits for time to run";
  Time::SetScale(1.0f);
  // With the clock running again, 0.6 s covers the 0.5 s left of the booking.
  Run(0.6f);
  EXPECT_EQ(Record(*director).Try_No, 4);
}

}  // namespace
}  // namespace marksman::testing
