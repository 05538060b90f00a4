// The bullet camera: which hits it replays, that it holds the game's clock
// while it shows and gives it back as it was, that it ends on its own within
// its 1.5 s of real time or at a tap, that the setting switches it off, and
// that a level played with it on books the same points at the same game
// times as with it off.
#include <nlohmann/json.hpp>

#include "level_play/bullet_camera.h"
#include "level_play/gui_manager.h"
#include "platform/core/time.h"
#include "platform/fpkit/shard_burst.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"
#include "scenes/target_builders.h"
#include "shot_fixture.h"
#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

using namespace platform;

TEST(BulletCameraRule, TheWinningShotAndLongSniperHitsAreReplayed) {
  struct Case {
    bool wins;
    bool sniper;
    float distance;
    BulletCamera::Reason reason;
  };
  // A win outranks distance and gun: 6 m without a sniper and 80 m with one both give WinningShot.
  // Short of a win it takes a sniper and at least 40 m, so 40 m counts, while 39.9 m and 90 m with
  // another gun do not.
  for (const Case c : {Case{true, false, 6.0f, BulletCamera::Reason::WinningShot},
                       Case{true, true, 80.0f, BulletCamera::Reason::WinningShot},
                       Case{false, true, 40.0f, BulletCamera::Reason::LongShot},
                       Case{false, true, 39.9f, BulletCamera::Reason::None},
                       Case{false, false, 90.0f, BulletCamera::Reason::None}}) {
    EXPECT_EQ(BulletCamera::ReasonFor(c.wins, c.sniper, c.distance), c.reason) << c.wins << c.sniper << c.distance;
  }
}

class BulletCameraTest : public ShotFixture {
 protected:
  BulletCameraTest() {
    GameObject& eye = engine.CreateObject("Main Camera");
    eye.SetTag("MainCamera");
    eye.AddComponent<Camera>();
    camera = &engine.CreateObject("Canvas").AddComponent<BulletCamera>();
  }
  /// A sniper level whose target is 30 points, a bottle `metres` away worth `points`.
  WeaponUnit& Range(float metres, int points) {
    // The level is won at 30 points, so `points` decides the kind of hit: 10 leaves the level open
    // and 30 wins it at once.
    Manger& director = Director(LevelManager::WeaponType::Sniper, 5, 30);
    directorRef = director;
    GameObject& bottle = engine.CreateObject("Bottle");
    bottle.transform().SetPosition({0.0f, -0.1f, metres});
    AddBottleTarget(bottle, points, &director);
    WeaponUnit& gun = Gun(0);
    engine.Frame();
    return gun;
  }
  int Score() { return Record(*directorRef).C_Score; }

  BulletCamera* camera = nullptr;
  Ref<Manger> directorRef;
};

TEST_F(BulletCameraTest, ALongHitIsReplayedWithTheClockHeldAndEndsOnItsOwnWithinItsTime) {
  WeaponUnit& gun = Range(55.0f, 10);
  const float before = Time::Now();
  gun.Fire();
  EXPECT_EQ(Score(), 10) << "the points are booked with the shot, before any replay";
  ASSERT_TRUE(camera->showing());
  EXPECT_EQ(camera->reason(), BulletCamera::Reason::LongShot);
  EXPECT_EQ(Time::Scale(), 0.0f) << "the game's clock is held as a pause holds it";

  int frames = 0;
  // The limit of 200 frames turns a replay that fails to end into a failed check and not a hang.
  while (camera->showing() && frames < 200) {
    engine.Frame();
    ++frames;
  }
  EXPECT_FALSE(camera->showing());
  // At 60 frames a second 1.5 s is 90 frames, with 2 to spare; the lower bound of 60 frames is one
  // second.
  EXPECT_LE(frames, static_cast<int>(BulletCamera::kMaxSeconds * 60.0f) + 2) << "1.5 s of real time at most";
  EXPECT_GE(frames, 60) << "long enough to ride the bullet and see the hit";
  EXPECT_EQ(Time::Scale(), 1.0f) << "and the clock runs again as it was";
  // One frame's length is allowed, since the clock may already be running again in the frame that
  // ends the replay.
  EXPECT_NEAR(Time::Now() - before, 0.0f, 1.0f / 60.0f + 1e-4f) << "no game time passed under the replay";
  EXPECT_EQ(Score(), 10) << "nothing booked twice";
}

TEST_F(BulletCameraTest, TheCloseUpPlaysTheBurstOnSlowlyFacingTheReplay) {
  WeaponUnit& gun = Range(50.0f, 10);
  gun.Fire();
  Run(0.05f);
  std::vector<ShardBurst*> bursts = engine.FindObjectsOfType<ShardBurst>();
  ASSERT_EQ(bursts.size(), 1u);
  // A Ref and not the bare pointer, so that alive() can tell whether the burst was destroyed
  // during the loop below.
  Ref<ShardBurst> burst(*bursts[0]);
  EXPECT_FLOAT_EQ(burst->age(), 0.0f) << "held with the game while the bullet flies";
  while (camera->showing()) engine.Frame();
  ASSERT_TRUE(burst.alive());
  // The burst had age 0 while the bullet flew, and the game's clock is held throughout, so the age
  // found here was added by the replay itself.
  EXPECT_GT(burst->age(), 0.05f) << "the close-up played the break on";
  EXPECT_LT(burst->age(), 0.4f) << "slowly";
  EXPECT_EQ(burst->viewer, nullptr) << "and left it to the main view again";
}

TEST_F(BulletCameraTest, ATapSkipsItAndTheSettingSwitchesItOff) {
  WeaponUnit& gun = Range(60.0f, 10);
  gun.Fire();
  ASSERT_TRUE(camera->showing());
  engine.Frame();
  camera->Skip();
  EXPECT_FALSE(camera->showing());
  EXPECT_EQ(Time::Scale(), 1.0f);

  // The setting is static and outlives this test, so it has to be switched on again at the end.
  BulletCamera::SetSwitchedOn(false);
  // The first bottle has been hit, so a second stands at the same 60 m. That hit would qualify as
  // a long shot, which leaves the setting as the reason that no replay starts.
  GameObject& second = engine.CreateObject("Bottle 2");
  second.transform().SetPosition({0.0f, -0.1f, 60.0f});
  AddBottleTarget(second, 10, directorRef.get());
  engine.Frame();
  gun.Fire();
  EXPECT_EQ(Score(), 20);
  EXPECT_FALSE(camera->showing());
  EXPECT_EQ(camera->replays(), 1);
  BulletCamera::SetSwitchedOn(true);
}

TEST_F(BulletCameraTest, TheWinningShotIsReplayedEvenNearAndAPauseOpenedMeanwhileKeepsTheClockHeld) {
  // 8 m is too near for a long shot, and 30 points reach the level's target, so the replay must
  // come from the win.
  WeaponUnit& gun = Range(8.0f, 30);
  GUIManager& gui = engine.CreateObject("Screens").AddComponent<GUIManager>();
  GameObject& pause = engine.CreateObject("Pause_UI");
  gui.Pause_UI = pause.AddComponent<Image>();
  pause.SetActive(false);
  engine.Frame();
  gun.Fire();
  ASSERT_TRUE(camera->showing());
  EXPECT_EQ(camera->reason(), BulletCamera::Reason::WinningShot);
  engine.Frame();
  gui.Pause_Function();
  // 2 s is longer than the longest replay, so it ends by itself under the open pause screen. The
  // clock was running when the shot was fired, and giving that back now would start play behind
  // the screen.
  Run(2.0f);
  EXPECT_FALSE(camera->showing());
  EXPECT_EQ(Time::Scale(), 0.0f) << "the pause screen holds the clock now";
  gui.Resume_Function();
}

// Level 1 played through the program twice, the replay on and off: the same
// points, tries and screens at the same game times.
nlohmann::json PlayLevelOne(bool replay) {
  TempDir save;
  std::string script = "wait-scene MainScene timeout=10\n";
  if (!replay) script += "bullet-cam off\n";
  script += "click PlayButton\nwait 2.5\n";
  // Each shot dumped twice before the 0.85 s end-of-level check, the last one's
  // check bringing up the success screen (which stops game time).
  for (int shot = 0; shot < 3; ++shot) {
    // The second dump comes about 0.6 s after the shot, before the 0.85 s check. Another 0.9 s
    // makes 1.5 s, so the check is over before the next shot.
    if (shot > 0) script += "wait 0.9\n";
    script += "aim-next\nfire 0.3\nwait 0.3\ndump\nwait 0.3\ndump\n";
  }
  script += "wait-active Success_UI timeout=20\ndump\nquit\n";
  ProcessResult r = RunMarksman({"--headless", "--offline", "--level", "0", "--save-dir", save.path().string(), "--script", "-"},
                                script);
  EXPECT_EQ(r.status, 0) << r.err;
  nlohmann::json all = nlohmann::json::array();
  for (auto& d : Dumps(r)) all.push_back(d);
  return all;
}

TEST(BulletCameraBlackBox, ALevelBooksTheSameEventsAtTheSameGameTimesWithTheReplayOnAndOff) {
  const nlohmann::json on = PlayLevelOne(true);
  const nlohmann::json off = PlayLevelOne(false);
  // Two dumps for each of three shots and one at the success screen make seven.
  ASSERT_EQ(on.size(), 7u);
  ASSERT_EQ(off.size(), on.size());
  for (std::size_t i = 0; i < on.size(); ++i) {
    SCOPED_TRACE(i);
    // The script's `wait` counts game time, which the replay holds, so the dumps of both runs fall
    // due at the same moments.
    EXPECT_NEAR(on[i]["time"].get<double>(), off[i]["time"].get<double>(), 1e-6) << "the same game time";
    EXPECT_EQ(on[i]["texts"]["scoreText"], off[i]["texts"]["scoreText"]);
    EXPECT_EQ(on[i]["shot"]["BULLETSLeft"], off[i]["shot"]["BULLETSLeft"]);
    EXPECT_EQ(on[i]["analytics"], off[i]["analytics"]) << "no event lost or booked twice";
    EXPECT_EQ(on[i]["active"], off[i]["active"]);
  }
  // A count of 1 at the end also means that the two earlier hits started no replay.
  EXPECT_EQ(on.back()["bulletCam"]["replays"], 1) << "the winning shot was replayed";
  EXPECT_EQ(off.back()["bulletCam"]["replays"], 0);
  EXPECT_GT(on.back()["realTime"].get<double>(), off.back()["realTime"].get<double>() + 1.0)
      << "the replay took real time, not game time";
}

}  // namespace
}  // namespace marksman::testing
