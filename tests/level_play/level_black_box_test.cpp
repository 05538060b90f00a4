// Level 1 through the real program, as a player plays it: aim and fire until
// the success screen, or shoot at the sky until the failure screen.
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

ProcessResult PlayLevelOne(const TempDir& save, const std::string& shots) {
  // The level intro first: its PLAY button starts the level.
  const std::string script = "wait-scene MainScene timeout=10\nclick PlayButton\nwait 2.5\n" + shots + "dump\nquit\n";
  return RunMarksman({"--headless", "--offline", "--level", "0", "--save-dir", save.path().string(), "--script", "-"},
                     script);
}

TEST(LevelOneBlackBox, AimingAtTheTargetsAndFiringWinsIt) {
  TempDir save;
  // The nearest bottles first: 10 and 10 points, then the 15 one further out reaches 25.
  ProcessResult r = PlayLevelOne(save, R"(aim-next
fire 0.3
wait 1.5
dump
aim-next
fire 0.3
wait 1.5
aim-next
fire 0.3
wait-active Success_UI timeout=20
)");
  ASSERT_EQ(r.status, 0) << r.err;
  auto dumps = Dumps(r);
  ASSERT_EQ(dumps.size(), 2u) << r.out;
  EXPECT_EQ(dumps[0]["shot"]["BULLETSLeft"], 5) << "one shot, one try";
  EXPECT_EQ(dumps[0]["shot"]["targetsLeft"], 2) << "the first bottle is broken";
  EXPECT_EQ(dumps[0]["texts"]["scoreText"], "10/25");
  const auto& won = dumps[1];
  EXPECT_TRUE(Has(won["active"], "Success_UI"));
  EXPECT_FALSE(Has(won["active"], "Fail_UI"));
  EXPECT_EQ(won["shot"]["BULLETSLeft"], 3) << "three tries to spare";
  EXPECT_EQ(won["shot"]["targetsLeft"], 0);
  EXPECT_EQ(won["texts"]["scoreText"], "35/25");
}

TEST(LevelOneBlackBox, ShootingAtTheSkyUntilNoTriesAreLeftLosesIt) {
  TempDir save;
  std::string shots = "drag SwipeHandle 0 900 0.5\n";
  // The failure screen stops game time: the shots are spaced in real time.
  for (int i = 0; i < 6; ++i) shots += "fire 0.3\nwait-real 1\n";
  shots += "wait-active Fail_UI timeout=20\n";
  ProcessResult r = PlayLevelOne(save, shots);
  ASSERT_EQ(r.status, 0) << r.err;
  auto dumps = Dumps(r);
  ASSERT_EQ(dumps.size(), 1u) << r.out;
  const auto& lost = dumps[0];
  EXPECT_TRUE(Has(lost["active"], "Fail_UI"));
  EXPECT_FALSE(Has(lost["active"], "Success_UI"));
  EXPECT_EQ(lost["shot"]["BULLETSLeft"], 0);
  EXPECT_EQ(lost["shot"]["targetsLeft"], 3) << "every bottle still stands";
  EXPECT_GT(lost["shot"]["pitch"].get<double>(), 30.0);
  EXPECT_EQ(lost["texts"]["scoreText"], "0/25");
}

// --level starts the game as the menu would have left it: the advertising
// manager wrote "RemoveAds", the coin display gave the first-start coins and
// the online services book the level's start.
TEST(LevelStartBlackBox, StartingAtALevelIsTheGameAfterTheMenu) {
  TempDir save;
  ProcessResult r = RunMarksman(
      {"--headless", "--offline", "--level", "2", "--save-dir", save.path().string(), "--script", "-"},
      "wait-scene MainScene timeout=10\ndump\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto dumps = Dumps(r);
  ASSERT_EQ(dumps.size(), 1u) << r.out;
  EXPECT_EQ(dumps[0]["store"]["Total_Score"], 100);
  EXPECT_EQ(dumps[0]["store"]["RemoveAds"], 0);
  EXPECT_TRUE(Has(dumps[0]["analytics"], "Level_3_Started")) << dumps[0]["analytics"];
}

// The README's example of a level won from a script, read from the README
// itself, so the example and the game cannot drift apart.
TEST(LevelOneBlackBox, TheReadmeExampleWinsLevelOne) {
  std::ifstream readme(std::string(MARKSMAN_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(readme) << "README.md not found";
  std::string line;
  while (std::getline(readme, line) && line.rfind("A level won from a script", 0) != 0) {
  }
  std::getline(readme, line);  // the blank line before the block
  std::string script;
  while (std::getline(readme, line) && line.rfind("    ", 0) == 0) script += line.substr(4) + "\n";
  ASSERT_FALSE(script.empty()) << "no example block after \"A level won from a script\"";
  TempDir save;
  ProcessResult r = RunMarksman(
      {"--headless", "--level", "0", "--offline", "--save-dir", save.path().string(), "--script", "-"}, script);
  ASSERT_EQ(r.status, 0) << r.err;
  auto dumps = Dumps(r);
  ASSERT_EQ(dumps.size(), 1u) << r.out;
  EXPECT_TRUE(Has(dumps[0]["active"], "Success_UI"));
  EXPECT_EQ(dumps[0]["texts"]["scoreText"], "35/25");
}

// Level 61 asks for the points of its patrol and its guards as well as its
// props: a script that only ever aims at the nearest target it sees, people
// included, and fires wins it.
TEST(PeopleLevelBlackBox, AimNextAndFireWinALevelWithPatrolAndGuards) {
  TempDir save;
  std::string script = "wait-scene MainScene timeout=10\nclick PlayButton\nwait 1\ndump\n";
  for (int i = 0; i < 17; ++i) script += "aim-next\nfire 0.3\nwait 1.2\n";
  // An even level from 4 on shows the remove-ads offer before the success screen.
  script += "wait-active removeAdsPanel timeout=20\nclick CloseButton\nwait-active Success_UI timeout=10\ndump\nquit\n";
  ProcessResult r = RunMarksman(
      {"--headless", "--offline", "--level", "60", "--save-dir", save.path().string(), "--script", "-"}, script);
  ASSERT_EQ(r.status, 0) << r.err;
  auto dumps = Dumps(r);
  ASSERT_EQ(dumps.size(), 2u) << r.out;
  EXPECT_EQ(dumps[0]["texts"]["LevlNO"], "61");
  const auto& won = dumps[1];
  EXPECT_TRUE(Has(won["active"], "Success_UI"));
  EXPECT_FALSE(Has(won["active"], "Fail_UI"));
  const std::string score = won["texts"]["scoreText"];
  const auto slash = score.find('/');
  ASSERT_NE(slash, std::string::npos) << score;
  EXPECT_GE(std::stoi(score.substr(0, slash)), std::stoi(score.substr(slash + 1))) << score;
}

}  // namespace
}  // namespace marksman::testing
