// The gun panel through the real program: open it with the gun button, buy a
// rifle, fire it, and find the shop when the coins run out.
#include <nlohmann/json.hpp>

#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

TEST(GunPanelBlackBox, BuyingARifleSwitchesToItAndAnEmptyPurseOpensTheShop) {
  TempDir save;
  // The purse holds 20 coins, exactly the price of one gun, so the second lock must lead to the
  // shop. The wait of 1.5 s gives the inventory time to bring up the bought rifle before it fires,
  // and a hold of 0.4 s is longer than the 0.2 s a shot needs to get ready.
  const std::string script = R"(wait-scene MainScene timeout=10
click PlayButton
store-set Total_Score int 20
wait 0.5
click GunButton
dump
click SniperLock0
wait 1.5
aim-next
fire 0.4
wait 0.5
dump
click GunButton
click SniperLock1
dump
click ShopCloseButton
dump
quit
)";
  ProcessResult r = RunMarksman(
      {"--headless", "--offline", "--level", "0", "--save-dir", save.path().string(), "--script", "-"}, script);
  ASSERT_EQ(r.status, 0) << r.err;
  auto dumps = Dumps(r);
  // One dump for each dump command, in script order: panel open, after the purchase and shot, shop
  // open, shop closed.
  ASSERT_EQ(dumps.size(), 4u) << r.out;

  const auto& open = dumps[0]["guns"];
  EXPECT_EQ(open["side"], "sniper");
  EXPECT_EQ(open["panelOpen"], true);
  // Locks are numbered by position and guns by slot. Lock 0 guards slot 4 and lock 1 slot 5, while
  // slot 3 is free and has no lock.
  EXPECT_EQ(open["locked"], nlohmann::json::array({0, 1}));
  EXPECT_EQ(open["tick"], 3);
  EXPECT_EQ(open["slot"], 3);

  const auto& bought = dumps[1];
  EXPECT_EQ(bought["guns"]["panelOpen"], false);
  EXPECT_EQ(bought["guns"]["locked"], nlohmann::json::array({1}));
  EXPECT_EQ(bought["guns"]["tick"], 4);
  EXPECT_EQ(bought["guns"]["slot"], 4);
  // 20 - 20 leaves nothing for the second rifle.
  EXPECT_EQ(bought["store"]["Total_Score"], 0);
  EXPECT_EQ(bought["shot"]["slot"], 4);
  EXPECT_EQ(bought["shot"]["BULLETSLeft"], 5) << "the bought rifle fires the level's tries";

  const auto& broke = dumps[2];
  EXPECT_EQ(broke["guns"]["shopOpen"], true);
  EXPECT_EQ(broke["guns"]["locked"], nlohmann::json::array({1})) << "nothing is bought without the coins";
  EXPECT_EQ(broke["timeScale"], 0);
  EXPECT_EQ(broke["store"]["Total_Score"], 0);

  const auto& back = dumps[3];
  EXPECT_EQ(back["guns"]["shopOpen"], false);
  // The shop stops game time while it is open, and closing it must start it again.
  EXPECT_EQ(back["timeScale"], 1);
}

TEST(GunPanelBlackBox, TheFailureScreenCoversTheGunButtonAndItsSkipReportsOnTheInformationPanel) {
  TempDir save;
  // The long drag turns the view before the shots, since the script then relies on the level being
  // lost.
  std::string script = "wait-scene MainScene timeout=10\nclick PlayButton\nwait 1\ndrag SwipeHandle 0 900 0.5\n";
  // The failure screen stops game time: the shots are spaced in real time.
  for (int i = 0; i < 6; ++i) script += "fire 0.3\nwait-real 1\n";
  // The three dumps come after the press on the covered gun button, after the skip, and after
  // closing the information panel. All waits from here use real time because a wait in game time
  // would never end behind the failure screen.
  script += "wait-active Fail_UI timeout=20\nclick GunButton\nwait-real 0.2\ndump\nclick SkipButton\nwait-real 0.2\ndump\n"
            "click InfoCloseButton\nwait-real 0.2\ndump\nquit\n";
  ProcessResult r = RunMarksman(
      {"--headless", "--offline", "--level", "0", "--save-dir", save.path().string(), "--script", "-"}, script);
  ASSERT_EQ(r.status, 0) << r.err;
  auto dumps = Dumps(r);
  ASSERT_EQ(dumps.size(), 3u) << r.out;
  EXPECT_TRUE(Has(dumps[0]["active"], "Fail_UI"));
  EXPECT_EQ(dumps[0]["guns"]["panelOpen"], false) << "the press lands on the failure screen's blocker";

  const auto& skipped = dumps[1];
  EXPECT_EQ(skipped["guns"]["infoOpen"], true);
  EXPECT_EQ(skipped["texts"]["InfoTitle"], "NETWORK ERROR");
  EXPECT_TRUE(Has(skipped["active"], "Fail_UI")) << "offline, the level is not skipped";

  EXPECT_EQ(dumps[2]["guns"]["infoOpen"], false);
  EXPECT_TRUE(Has(dumps[2]["active"], "Fail_UI"));
}

}  // namespace
}  // namespace marksman::testing
