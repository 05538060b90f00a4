// The driver's aim, aim-next and fire on the player rig, in process.
#include <sstream>

#include <nlohmann/json.hpp>

#include "level_play/shot_driver_commands.h"
#include "platform/driver/script_driver.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/ui_driver_commands.h"
#include "level_play/swipe_camera.h"
#include "platform/ui/widgets.h"
#include "rig_fixture.h"

namespace marksman::testing {
namespace {

using namespace platform;

// Runs short driver scripts against the player rig and checks what they did to the score, the
// bullets, the view and the log. Each test builds a level first, adds its own objects, then calls
// Play, which steps the engine until the script ends and returns the exit code. Dumps turns the
// text that dump commands left in out into JSON, one object a line, in script order.
class ShotDriverCommandsTest : public RigFixture {
 protected:
  /// Runs `script` to its end; returns the exit code.
  int Play(const std::string& script) {
    // Each call makes a new driver on the same engine, so a second script carries on with the
    // view, bullets and score the first one left.
    ScriptDriver driver(engine, out, err);
    RegisterUiDriverCommands(driver);
    RegisterShotDriverCommands(driver);
    EXPECT_TRUE(driver.Load(script, "test"));
    for (int guard = 0; guard < 100000 && driver.Advance() == ScriptDriver::Status::Running; ++guard) engine.Frame();
    return driver.exitCode();
  }
  std::vector<nlohmann::json> Dumps() const {
    std::vector<nlohmann::json> out_;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) out_.push_back(nlohmann::json::parse(line));
    return out_;
  }
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(ShotDriverCommandsTest, AimNextTakesTheNearestVisibleTargetAndFireShootsIt) {
  BuildLevel(LevelManager::WeaponType::Sniper, 5, 100);
  BottleAhead(30.0f, 10, -4.0f);  // nearest
  BottleAhead(40.0f, 20, 6.0f);
  // At 20 m ahead and 12 m aside this bottle is about 23 m away, nearer than the first one's 30 m,
  // so distance alone would pick it.
  GameObject& hidden = BottleAhead(20.0f, 50, 12.0f);
  GameObject& wall = engine.CreateObject("Wall");
  // The line of sight to the hidden bottle passes z = 17 at x = 12 * 17 / 20 = 10.2, within the
  // wall's span of 9.5 to 12.5.
  wall.transform().SetPosition({11.0f, 1.5f, 17.0f});
  wall.AddComponent<BoxCollider>().SetSize({3.0f, 3.0f, 0.3f});
  (void)hidden;

  ASSERT_EQ(Play("wait 1\n"
                 "aim-next\nfire 0.3\nwait 1\ndump\n"
                 "aim-next\nfire 0.3\nwait 1\ndump\n"
                 "aim-next\nfire 0.3\nwait 1\ndump\n"),
            0)
      << err.str();
  // 10 + 20 = 30; a hit on the hidden bottle would have added 50.
  EXPECT_EQ(Record(*director).C_Score, 30) << "the bottle behind the wall is never chosen";
  std::vector<nlohmann::json> dumps = Dumps();
  ASSERT_EQ(dumps.size(), 3u);
  // The count includes the bottle behind the wall: three at the start, two after the first hit,
  // then one that stays.
  EXPECT_EQ(dumps[0]["shot"]["targetsLeft"], 2);
  EXPECT_EQ(dumps[1]["shot"]["targetsLeft"], 1);
  EXPECT_EQ(dumps[2]["shot"]["targetsLeft"], 1) << "with none in sight aim-next leaves the view alone";
  EXPECT_EQ(dumps[2]["shot"]["BULLETSLeft"], 2) << "the last shot still went, at whatever was ahead";
  EXPECT_EQ(dumps[0]["shot"]["slot"], 3);
  EXPECT_EQ(dumps[0]["shot"]["magazine"], dumps[1]["shot"]["magazine"].get<int>() + 1) << "one round a shot";
}

TEST_F(ShotDriverCommandsTest, AimPutsTheViewCentreOnANamedObject) {
  BuildLevel();
  GameObject& board = engine.CreateObject("Board");
  // Well to the left and above eye level, so aim has to turn the view both ways. At some 27 m a
  // board 0.3 m wide allows an error of only about 0.3 degrees.
  board.transform().SetPosition({-10.0f, 6.0f, 25.0f});
  board.AddComponent<BoxCollider>().SetSize({0.3f, 0.3f, 0.1f});
  ASSERT_EQ(Play("wait 1\naim Board\nwait-frames 1\n"), 0) << err.str();
  const Transform& camera = rig.mainCamera->transform();
  auto hit = world.Raycast(camera.Position(), camera.Forward(), 100.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject().name(), "Board");
}

TEST_F(ShotDriverCommandsTest, APressOnACoveredOrHiddenFireControlReachesNothing) {
  BuildLevel();
  BottleAhead(20.0f, 15);
  GameObject& cover = CreateCanvas("ResultCanvas", 10);
  Image& blocker = CreateImage(cover, "Blocker", {.place = {}, .sprite = nullptr, .color = glm::vec4(0, 0, 0, 0.5f)});
  // Stretched over its whole canvas, the image lies over the fire button wherever that sits, and
  // half transparent it still takes the press.
  blocker.GetComponent<RectTransform>()->Stretch();
  // A press that is blocked is logged but is no script error: the exit code stays 0 and no bullet
  // is spent.
  ASSERT_EQ(Play("wait 1\naim-next\nfire 0.3\nwait 1\n"), 0) << err.str();
  EXPECT_EQ(GameManager::BULLETSLeft, 5);
  EXPECT_TRUE(LogHas("covered by \"Blocker\""));

  cover.SetActive(false);
  // With the cover gone, the button itself is now inactive, which is logged with a different
  // message.
  controls.fireButton->gameObject().SetActive(false);
  ASSERT_EQ(Play("fire 0.3\nwait 1\n"), 0) << err.str();
  EXPECT_EQ(GameManager::BULLETSLeft, 5);
  EXPECT_TRUE(LogHas("not on screen"));

  controls.fireButton->gameObject().SetActive(true);
  // No new aim is needed: the view still rests on the bottle from the first script's aim-next, so
  // this shot books its 15 points.
  ASSERT_EQ(Play("fire 0.3\nwait 1\n"), 0) << err.str();
  EXPECT_EQ(GameManager::BULLETSLeft, 4) << "uncovered, the same press fires";
  EXPECT_EQ(Record(*director).C_Score, 15);
}

TEST_F(ShotDriverCommandsTest, DraggingTheLookHandleTurnsTheViewAndTheHandleSpringsBack) {
  BuildLevel();
  engine.Frame();
  auto& handle = *controls.swipeHandle->GetComponent<RectTransform>();
  const glm::vec2 start = handle.ScreenPosition();
  ASSERT_EQ(Play("wait 1\ndrag SwipeHandle 300 0 0.5\n"), 0) << err.str();
  EXPECT_GT(rig.look->horizontal, 5.0f) << "a drag to the right turns the view right";
  // The script ends with the drag, so the command itself must have let go of the handle.
  EXPECT_FALSE(controls.swipeHandle->dragging());
  EXPECT_NEAR(glm::length(handle.ScreenPosition() - start), 0.0f, 0.5f) << "and the handle is back";
}

TEST_F(ShotDriverCommandsTest, BadArgumentsEndTheRunWithAClearError) {
  BuildLevel();
  struct Case {
    const char* script;
    const char* message;
  };
  for (const Case& c : {Case{"aim Nowhere\n", "no active object named \"Nowhere\""},
                        Case{"aim\n", "usage: aim NAME"}, Case{"fire soon\n", "not a number of seconds"}}) {
    // All cases write to the same err, so it is emptied first and the search sees only this case's
    // message.
    err.str("");
    EXPECT_EQ(Play(c.script), 2) << c.script;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

}  // namespace
}  // namespace marksman::testing
