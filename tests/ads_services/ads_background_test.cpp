// A rewarded test advertisement open when the app is sent away: a reward
// earned before the background is granted once on return, and one earned
// while away is granted once when the advertisement closes.
#include <nlohmann/json.hpp>

#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

TEST(AdsBackground, ARewardEarnedBeforeOrWhileAwayIsGrantedOnceAndNeverLost) {
  TempDir save;
  const std::string script = R"(wait-active MainPanel timeout=5
wait-real 6
dump
press OpenRewardPopUp
press WatchAD
wait-active TestAdCreative timeout=10
ad-creative complete
app background
wait-real 2
app foreground
ad-creative close
wait-real 1
dump
click InfoOkButton
wait-frames 2
press OpenRewardPopUp
press WatchAD
wait-active TestAdCreative timeout=10
wait-real 1
app background
wait-real 6
app foreground
wait-real 1
dump
ad-creative close
wait-real 1
dump
quit
)";
  ProcessResult r = RunMarksman({"--headless", "--save-dir", save.path().string(), "--script", "-"}, script);
  ASSERT_EQ(r.status, 0) << r.err;
  auto d = Dumps(r);
  ASSERT_EQ(d.size(), 4u) << r.err;
  const int coins = d[0]["store"]["Total_Score"];

  EXPECT_EQ(d[1]["store"]["Total_Score"], coins + 50) << "earned before the background: granted once";
  EXPECT_TRUE(Has(d[1]["active"], "InfoCard"));
  EXPECT_EQ(d[1]["timeScale"], 1) << "the menu has no pause screen: time runs again";

  ASSERT_TRUE(d[2]["ads"]["creative"].is_object()) << "the advertisement is still up on return";
  EXPECT_EQ(d[2]["ads"]["creative"]["rewarded"], true);
  EXPECT_EQ(d[3]["store"]["Total_Score"], coins + 100) << "earned while away: granted once, not lost";
}

}  // namespace
}  // namespace marksman::testing
