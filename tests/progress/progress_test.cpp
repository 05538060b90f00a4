// The shared rules of what the player owns: coins, open levels, the ad-free
// state and taking a waiting reward.
#include <gtest/gtest.h>

#include <limits>

#include "platform/core/log.h"
#include "progress/level_session.h"
#include "progress/progress.h"
#include "progress/saved_keys.h"
#include "support/engine_fixture.h"

namespace marksman {
namespace {

using platform::ClearRecentLog;
using platform::RecentLog;

class ProgressTest : public testing::EngineTest {
 protected:
  ProgressTest() {
    progress::ResetSession();
    progress::SetAdsRemovedHook(nullptr);
    ClearRecentLog();
  }
  ~ProgressTest() override {
    progress::SetAdsRemovedHook(nullptr);
    progress::ResetSession();
  }
  int Key(const char* key) { return engine.store().GetInt(key); }
};

TEST_F(ProgressTest, GrantsAddAndNeverTakeOrWrap) {
  engine.store().SetInt(keys::kTotalScore, 100);
  EXPECT_TRUE(progress::GrantCoins(50, "reward"));
  EXPECT_EQ(Key(keys::kTotalScore), 150);

  for (int refused : {0, -5, std::numeric_limits<int>::min()}) {
    ClearRecentLog();
    EXPECT_FALSE(progress::GrantCoins(refused, "shop")) << refused;
    EXPECT_EQ(Key(keys::kTotalScore), 150) << refused;
    EXPECT_EQ(RecentLog(10).size(), 1u) << "one line for a refused grant of " << refused;
  }

  // A full purse stays full: a win on top of the largest balance.
  engine.store().SetInt(keys::kTotalScore, std::numeric_limits<int>::max() - 3);
  EXPECT_TRUE(progress::GrantCoins(10, "level won"));
  EXPECT_EQ(Key(keys::kTotalScore), std::numeric_limits<int>::max());
  EXPECT_TRUE(progress::GrantCoins(std::numeric_limits<int>::max(), "level won"));
  EXPECT_EQ(Key(keys::kTotalScore), std::numeric_limits<int>::max());
}

TEST_F(ProgressTest, ASpendNeedsTheWholePrice) {
  struct Case {
    int balance;
    int price;
    bool bought;
    int after;
  };
  for (Case c : {Case{200, 200, true, 0}, Case{250, 20, true, 230}, Case{19, 20, false, 19}, Case{0, 20, false, 0},
                 Case{50, -1, false, 50}}) {
    engine.store().SetInt(keys::kTotalScore, c.balance);
    ClearRecentLog();
    EXPECT_EQ(progress::SpendCoins(c.price, "gun panel"), c.bought) << c.balance << " for " << c.price;
    EXPECT_EQ(Key(keys::kTotalScore), c.after) << c.balance << " for " << c.price;
    EXPECT_EQ(RecentLog(10).size(), c.bought ? 0u : 1u) << c.balance << " for " << c.price;
  }
}

TEST_F(ProgressTest, LevelsOpenOneAtATimeAndNeverClose) {
  struct Case {
    int level;
    int played;
    int limit;
    int after;
  };
  for (Case c : {Case{0, 0, kLastLevel, 1}, Case{10, 3, kLastLevel, 10}, Case{98, 98, kLastLevel, 99},
                 Case{99, 99, kLastLevel, 99}, Case{49, 49, 50, 50}, Case{50, 50, 50, 50}}) {
    engine.store().SetInt(keys::kLevel, c.level);
    EXPECT_EQ(progress::UnlockNext(c.played, c.limit), c.after != c.level) << c.level << "/" << c.played;
    EXPECT_EQ(Key(keys::kLevel), c.after) << c.level << "/" << c.played;
  }
  engine.store().SetInt(keys::kLevel, 7);
  progress::UnlockAll();
  EXPECT_EQ(Key(keys::kLevel), kLastLevel);
  EXPECT_EQ(kLastLevel, kLevelCount - 1);
}

bool hookRan = false;

TEST_F(ProgressTest, RemovingAdsWritesTheKeyRaisesTheFlagAndTellsTheManager) {
  hookRan = false;
  progress::SetAdsRemovedHook([] { hookRan = progress::adsRemoved.load(); });
  EXPECT_FALSE(progress::AdsOff());
  progress::RemoveAdsForGood();
  EXPECT_EQ(Key(keys::kRemoveAds), 1);
  EXPECT_TRUE(progress::AdsOff());
  EXPECT_TRUE(hookRan) << "the banner is hidden after the flag is up";

  progress::ResetSession();
  progress::adsRemovedByReward = true;
  EXPECT_TRUE(progress::AdsOff()) << "the 24-hour period counts as off too";
}

TEST_F(ProgressTest, AWaitingRewardWaitsForALiveManager) {
  progress::rewardWaiting = true;
  EXPECT_FALSE(progress::TakeWaitingReward(false));
  EXPECT_TRUE(progress::rewardWaiting.load()) << "no manager: the reward keeps waiting";
  EXPECT_TRUE(progress::TakeWaitingReward(true));
  EXPECT_FALSE(progress::TakeWaitingReward(true)) << "one reward, one grant";
}

TEST_F(ProgressTest, OneResetPutsTheSessionBack) {
  progress::session.levelNo = 42;
  progress::session.bulletsLeft = 3;
  progress::session.fireCanceled = true;
  progress::session.levelGridScroll = 0.5f;
  progress::adsRemovedByReward = true;
  progress::rewardWaiting = true;
  progress::ResetSession();
  EXPECT_EQ(progress::session.levelNo, 0);
  EXPECT_EQ(progress::session.bulletsLeft, 0);
  EXPECT_FALSE(progress::session.fireCanceled);
  EXPECT_EQ(progress::session.levelGridScroll, 0.0f);
  EXPECT_FALSE(progress::AdsOff());
  EXPECT_FALSE(progress::rewardWaiting.load());
}

}  // namespace
}  // namespace marksman
