// Level 1 lost through the real program with the advertisements on: the
// interstitial of the failure screen is drawn over the game, its close takes
// no press for 2 s and then closes it.
#include <nlohmann/json.hpp>

#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

TEST(AdsBlackBox, LosingLevelOneShowsATestInterstitialThatClosesThroughItsButtonAfterTwoSeconds) {
  TempDir save;
  std::string script = R"(wait-active MainPanel timeout=5
wait-real 4
press Play_Function
press Not_UnlockALll_Function
wait-frames 2
click Level1
wait-scene MainScene timeout=10
click PlayButton
wait 2.5
drag SwipeHandle 0 900 0.5
)";
  // The failure screen stops game time: the shots are spaced in real time.
  for (int i = 0; i < 6; ++i) script += "fire 0.3\nwait-real 1\n";
  script += R"(wait-active Fail_UI timeout=20
wait-active TestAdCreative timeout=10
click TestAdCloseButton
wait-frames 2
dump
wait-real 2.2
click TestAdCloseButton
wait-frames 3
dump
quit
)";
  ProcessResult r = RunMarksman({"--headless", "--save-dir", save.path().string(), "--script", "-"}, script);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<nlohmann::json> dumps;
  for (const std::string& line : r.lines()) {
    if (!line.empty() && line.front() == '{') dumps.push_back(nlohmann::json::parse(line));
  }
  ASSERT_EQ(dumps.size(), 2u) << r.out << r.err;

  const auto& shown = dumps[0];
  EXPECT_TRUE(Has(shown["active"], "Fail_UI"));
  EXPECT_TRUE(Has(shown["active"], "TestAdCreative")) << "the early press left it on screen";
  ASSERT_TRUE(shown["ads"]["creative"].is_object());
  EXPECT_EQ(shown["ads"]["creative"]["kind"], "interstitial");
  EXPECT_EQ(shown["ads"]["creative"]["closable"], false);
  EXPECT_NE(r.err.find("not interactable"), std::string::npos) << "the press before 2 s reached nothing";

  const auto& closed = dumps[1];
  EXPECT_FALSE(Has(closed["active"], "TestAdCreative"));
  EXPECT_TRUE(closed["ads"]["creative"].is_null());
  EXPECT_TRUE(Has(closed["active"], "Fail_UI")) << "back to the failure screen";
}

}  // namespace
}  // namespace marksman::testing
