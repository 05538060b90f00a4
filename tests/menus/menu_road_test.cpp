// The menu through the real program and the scripted driver, as a player
// goes: the start-up bar, the main screen with its coins, the level
// selection, level 1 into the game scene, winning it, and back to the menu.
// Offline, so no advertisement comes between the shots and the result.
#include <nlohmann/json.hpp>

#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

// The program runs as a separate process that gets its script through "--script -". Each dump
// command prints one snapshot, and the checks address them by position: cover, main screen,
// selection, loading, game. Adding a dump to the script shifts every index after it.
TEST(MenuRoad, FromTheStartUpBarThroughTheSelectionIntoLevelOne) {
  TempDir save;
  const std::string script = R"(# the cover first, then the main screen
dump
wait-active MainPanel timeout=5
dump
press Play_Function
wait-frames 2
dump
press Not_UnlockALll_Function
wait-frames 2
click Level2
click Level1
wait-frames 2
dump
wait-scene MainScene timeout=5
dump
quit
)";
  ProcessResult r = RunMarksman({"--headless", "--offline", "--save-dir", save.path().string(), "--script", "-"}, script);
  // The error output is attached to the failure because a script command that goes wrong is
  // reported there.
  ASSERT_EQ(r.status, 0) << r.err;
  auto dumps = Dumps(r);
  ASSERT_EQ(dumps.size(), 5u) << r.out;

  const auto& cover = dumps[0];
  EXPECT_EQ(cover["scene"], "MainMenu");
  EXPECT_TRUE(Has(cover["active"], "Loading_Panel"));
  EXPECT_FALSE(Has(cover["active"], "PlayButton"));

  const auto& main = dumps[1];
  EXPECT_NEAR(main["time"].get<double>(), 2.0, 0.1) << "the bar fills in two seconds";
  EXPECT_FALSE(Has(main["active"], "Loading_Panel"));
  EXPECT_TRUE(Has(main["active"], "PlayButton"));
  EXPECT_TRUE(Has(main["active"], "RemoveAdsButton"));
  EXPECT_EQ(main["store"]["Total_Score"], 100);
  EXPECT_EQ(main["texts"]["CoinText"], "100");
  EXPECT_EQ(main["texts"]["GameTitle"], "MARKSMAN");

  const auto& selection = dumps[2];
  EXPECT_TRUE(Has(selection["active"], "LevelSelectionPanel") || Has(selection["active"], "Level1"));
  EXPECT_TRUE(Has(selection["active"], "UnlockAllButton")) << "the offer greets a new player";
  EXPECT_FALSE(Has(selection["active"], "PlayButton"));
  EXPECT_EQ(selection["texts"]["LevelNo"], "1\n<size=-20>Level</size>");
  EXPECT_TRUE(Has(selection["active"], "CoinText")) << "the balance stays in view";

  // Two frames after the click on Level1 the scene is still "MainMenu", with "LoadingPanel" in
  // place of the grid. That object is not the start-up cover, which is called "Loading_Panel".
  const auto& loading = dumps[3];
  EXPECT_EQ(loading["scene"], "MainMenu");
  EXPECT_TRUE(Has(loading["active"], "LoadingPanel"));
  EXPECT_FALSE(Has(loading["active"], "Level1"));
  // A click on a locked button is noted in the error output but does not end the script: the exit
  // status is still 0 and the next line opens level 1.
  EXPECT_NE(r.err.find("click Level2"), std::string::npos) << "the locked level 2 took no press: " << r.err;

  const auto& game = dumps[4];
  EXPECT_EQ(game["scene"], "MainScene");
  EXPECT_EQ(game["store"]["Total_Score"], 100);
}

// Shoots at the level's targets until the success screen shows; shots after
// the win land on the result screen's blocker and do nothing.
std::string WinTheLevel() {
  // The shots are a fixed number of rounds, so the win may come before the last one. The result
  // screen stops game time, which is why the pauses between shots are given in real time.
  std::string s = "press SetTimeScale\nwait 1\n";
  for (int i = 0; i < 6; ++i) s += "aim-next\nfire 0.3\nwait-real 1.5\n";
  return s + "wait-active Success_UI timeout=10\n";
}

// This part has no dump, so each test counts only its own. The trailing newline matters, because
// WinTheLevel's first command is appended directly after it.
const std::string kToLevelOne = R"(wait-active MainPanel timeout=5
press Play_Function
press Not_UnlockALll_Function
wait-frames 2
click Level1
wait-scene MainScene timeout=10
)";

// The three dumps are the result screen, the menu after going home, and the level selection. They
// follow the coins and the opened level from the game scene through the store to the menu's
// labels.
TEST(MenuRoad, WinningLevelOneAndGoingHomeOpensLevelTwoAndAddsTheCoins) {
  TempDir save;
  const std::string script = kToLevelOne + WinTheLevel() + R"(dump
press Home_Success
wait-scene MainMenu timeout=10
wait-active MainPanel timeout=10
dump
press Play_Function
wait-frames 3
dump
quit
)";
  ProcessResult r = RunMarksman({"--headless", "--offline", "--save-dir", save.path().string(), "--script", "-"}, script);
  ASSERT_EQ(r.status, 0) << r.err;
  auto dumps = Dumps(r);
  ASSERT_EQ(dumps.size(), 3u) << r.out;

  const auto& won = dumps[0];
  EXPECT_EQ(won["scene"], "MainScene");
  EXPECT_EQ(won["texts"]["LevlNO"], "1") << "the level the menu chose";
  // The amount depends on the points scored, so it is taken from this run and then used as the
  // expected value on the menu, instead of being a fixed number.
  const int coins = won["store"]["Total_Score"].get<int>();
  EXPECT_GT(coins, 100) << "the level's points became coins";

  const auto& home = dumps[1];
  EXPECT_EQ(home["scene"], "MainMenu");
  // "Level" is the highest open index counted from zero, so 1 means that level 2 is open. Being
  // odd, it also brings no unlock-all offer.
  EXPECT_EQ(home["store"]["Level"], 1);
  EXPECT_EQ(home["store"]["Total_Score"], coins);
  EXPECT_EQ(home["texts"]["CoinText"], std::to_string(coins));
  EXPECT_EQ(home["timeScale"], 1.0) << "the menu's bar starts time again after the result screen stopped it";

  const auto& selection = dumps[2];
  EXPECT_TRUE(Has(selection["active"], "Level2")) << "level 2 is open";
  EXPECT_FALSE(Has(selection["active"], "UnlockAllButton")) << "no offer while the highest open index is odd";
}

// Here the way home leads through level 2: win level 1, go on with Next_Level, pause, and leave
// from the pause screen. The menu must come up with time running again.
TEST(MenuRoad, NextLevelThenHomeFromThePauseScreenComesBackToTheMenu) {
  TempDir save;
  const std::string script = kToLevelOne + WinTheLevel() + R"(press Next_Level
wait-frames 3
dump
press SetTimeScale
wait 0.5
press Pause_Function
wait-frames 2
press Home
wait-scene MainMenu timeout=10
wait-active MainPanel timeout=10
dump
quit
)";
  ProcessResult r = RunMarksman({"--headless", "--offline", "--save-dir", save.path().string(), "--script", "-"}, script);
  ASSERT_EQ(r.status, 0) << r.err;
  auto dumps = Dumps(r);
  ASSERT_EQ(dumps.size(), 2u) << r.out;
  EXPECT_EQ(dumps[0]["scene"], "MainScene");
  // The label counts from one and the stored index from zero, so level 2 on screen goes with
  // "Level" 1. The index is unchanged in the second dump because level 2 was left without a win.
  EXPECT_EQ(dumps[0]["texts"]["LevlNO"], "2");
  EXPECT_EQ(dumps[1]["scene"], "MainMenu");
  EXPECT_EQ(dumps[1]["store"]["Level"], 1);
  EXPECT_EQ(dumps[1]["timeScale"], 1.0);
  EXPECT_TRUE(Has(dumps[1]["active"], "PlayButton"));
}

}  // namespace
}  // namespace marksman::testing
