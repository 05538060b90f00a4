// A level of the game's data played end to end through the driver's
// commands only: aim-next and fire win it, shooting at the sky loses it.
#include <sstream>

#include "level_play/level_catalog.h"
#include "level_play/shot_driver_commands.h"
#include "platform/driver/script_driver.h"
#include "platform/ui/ui_driver_commands.h"
#include "rig_fixture.h"

namespace marksman::testing {
namespace {

using namespace platform;

// Plays catalog levels from script text alone: BuildCatalogLevel sets one up around the player rig
// and keeps its goal and tries, Play runs a script frame by frame, and the tests then read the
// director's record. BuildCatalogLevel has to come first, because Play acts on whatever scene it
// finds. What the driver prints gathers in out and err.
class LevelScriptTest : public RigFixture {
 protected:
  /// Builds level `index` of data/levels.json as the game scene does: its
  /// targets, its shooting position and view, its record and tries.
  void BuildCatalogLevel(int index) {
    std::string error;
    auto catalog = LevelCatalog::Load(std::filesystem::path(MARKSMAN_SOURCE_DIR) / "data" / "levels.json", error);
    ASSERT_TRUE(catalog.has_value()) << error;
    const LevelDef& level = catalog->levels[static_cast<std::size_t>(index)];
    const LevelManager& record = level.record;
    BuildLevel(record.Weapon_Type, record.L_Try_No, record.L_Score);
    Manger::Level_No = 0;  // the director's one record is this level's
    rig.root->transform().SetPosition(level.shootingPosition);
    rig.root->transform().SetRotation(QuatFromEuler({level.pitch, level.yaw, 0.0f}));
    for (const PropDef& prop : level.props) {
      // Only bottles are placed below, so a level with another prop kind fails here instead of
      // being played with targets missing.
      ASSERT_EQ(prop.kind, PropDef::Kind::Bottle) << "this test places bottles only";
      GameObject& bottle = engine.CreateObject("Bottle");
      bottle.transform().SetPosition(prop.position);
      AddBottleTarget(bottle, prop.points, director);
    }
    target = record.L_Score;
    tries = record.L_Try_No;
  }
  int Play(const std::string& script) {
    ScriptDriver driver(engine, out, err);
    RegisterUiDriverCommands(driver);
    RegisterShotDriverCommands(driver);
    EXPECT_TRUE(driver.Load(script, "level"));
    // A frame runs only while the script is still Running; the guard stops a script that never
    // ends after 200000 frames.
    for (int guard = 0; guard < 200000 && driver.Advance() == ScriptDriver::Status::Running; ++guard) engine.Frame();
    return driver.exitCode();
  }
  static std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  }

  int target = 0;
  int tries = 0;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(LevelScriptTest, AimingAtEachTargetAndFiringWinsTheFirstTwoLevels) {
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    BuildCatalogLevel(index);
    // Three shots must be enough for either level. The waits and presses add up to 2.5 + 3 * (0.3
    // + 1.5) + 2 = 9.9 s.
    ASSERT_EQ(Play("wait 2.5\n" + Repeat("aim-next\nfire 0.3\nwait 1.5\n", 3) + "wait 2\n"), 0) << err.str();
    EXPECT_GE(Record(*director).C_Score, target);
    EXPECT_TRUE(Record(*director).levelsuccess);
    EXPECT_FALSE(Record(*director).levelFail);
    EXPECT_GT(GameManager::BULLETSLeft, 0) << "won with tries to spare";
    // Both levels share one engine, so the first level's bottles, rig and director must go before
    // the second is built, or they would mix with its own.
    for (GameObject* o : engine.scenes().ActiveScene().RootObjects()) engine.Destroy(*o);
    engine.Frame();
  }
}

TEST_F(LevelScriptTest, ShootingAtTheSkyUntilTheTriesRunOutLosesTheFirstLevel) {
  BuildCatalogLevel(0);
  // The drag comes before the first shot so that every shot goes over the bottles. One shot per
  // try then brings the bullet count to exactly zero.
  const std::string script = "wait 2.5\ndrag SwipeHandle 0 900 0.5\n" + Repeat("fire 0.3\nwait 1\n", tries) + "wait 2\n";
  ASSERT_EQ(Play(script), 0) << err.str();
  EXPECT_GT(rig.look->vertical, 30.0f) << "the drag turned the view up";
  EXPECT_EQ(GameManager::BULLETSLeft, 0);
  EXPECT_EQ(Record(*director).C_Score, 0);
  EXPECT_TRUE(Record(*director).levelFail);
  EXPECT_FALSE(Record(*director).levelsuccess);
}

}  // namespace
}  // namespace marksman::testing
