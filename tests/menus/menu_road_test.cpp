// The menu through the real program and the scripted driver, as a player
// goes: the start-up bar, the main screen with its coins, the level
// selection, level 1 and into the game scene.
#include <nlohmann/json.hpp>

#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

std::vector<nlohmann::json> Dumps(const ProcessResult& r) {
  std::vector<nlohmann::json> out;
  for (const std::string& line : r.lines()) {
    if (!line.empty() && line.front() == '{') out.push_back(nlohmann::json::parse(line));
  }
  return out;
}

bool Has(const nlohmann::json& list, const std::string& name) {
  for (const auto& item : list) {
    if (item == name) return true;
  }
  return false;
}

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

  const auto& loading = dumps[3];
  EXPECT_EQ(loading["scene"], "MainMenu");
  EXPECT_TRUE(Has(loading["active"], "LoadingPanel"));
  EXPECT_FALSE(Has(loading["active"], "Level1"));
  EXPECT_NE(r.err.find("click Level2"), std::string::npos) << "the locked level 2 took no press: " << r.err;

  const auto& game = dumps[4];
  EXPECT_EQ(game["scene"], "MainScene");
  EXPECT_EQ(game["store"]["Total_Score"], 100);
}

}  // namespace
}  // namespace marksman::testing
