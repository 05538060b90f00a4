// The shared rules of what the player owns: coins, open levels, the ad-free
// state and taking a waiting reward.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include <sqlite3.h>

#include "platform/core/log.h"
#include "progress/level_session.h"
#include "progress/progress.h"
#include "progress/saved_keys.h"
#include "support/engine_fixture.h"

namespace marksman {
namespace {

using platform::ClearRecentLog;
using platform::KeyValueStore;
using platform::RecentLog;

// Calls the progress functions and checks each result against the values left in the store, the
// returned status and, for coins, the number of log lines. The session, its flags, the ads hook
// and the recent log are global, not part of the fixture's engine, so they are put back before and
// after each fixture test; otherwise one test's flags would reach the next. The on-disk test
// builds its own engine on a temporary folder and reads the file through a second SQLite
// connection, so it can tell what was written from what the store holds in memory.
class ProgressTest : public testing::EngineTest {
 protected:
  ProgressTest() {
    progress::ResetSession();
    progress::SetAdsRemovedHook(nullptr);
    ClearRecentLog();
  }
  ~ProgressTest() override {
    // A test may leave a hook that reaches its own locals, which are gone by now, so the hook is
    // dropped before the session is reset.
    progress::SetAdsRemovedHook(nullptr);
    progress::ResetSession();
  }
  int Key(const char* key) { return engine.store().GetInt(key); }
};

TEST_F(ProgressTest, GrantsAddAndNeverTakeOrWrap) {
  engine.store().SetInt(keys::kTotalScore, 100);
  EXPECT_TRUE(progress::GrantCoins(50, "reward"));
  EXPECT_EQ(Key(keys::kTotalScore), 150);

  // Zero and negative amounts are refused: the call returns false, the balance stays at 150 and
  // one log line is added. The log is cleared on each pass so that the count covers this refusal
  // alone.
  for (int refused : {0, -5, std::numeric_limits<int>::min()}) {
    ClearRecentLog();
    EXPECT_FALSE(progress::GrantCoins(refused, "shop")) << refused;
    EXPECT_EQ(Key(keys::kTotalScore), 150) << refused;
    EXPECT_EQ(RecentLog(10).size(), 1u) << "one line for a refused grant of " << refused;
  }

  // A full purse stays full: a win on top of the largest balance.
  engine.store().SetInt(keys::kTotalScore, std::numeric_limits<int>::max() - 3);
  // Adding 10 to a balance 3 below the maximum would overflow an int, so the sum is capped at the
  // maximum. The grant still counts as made and returns true.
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
  // 200 for 200 is allowed and leaves 0, while 19 for 20 is refused by one coin. A price of -1 is
  // refused because subtracting it would raise 50 to 51.
  for (Case c : {Case{200, 200, true, 0}, Case{250, 20, true, 230}, Case{19, 20, false, 19}, Case{0, 20, false, 0},
                 Case{50, -1, false, 50}}) {
    engine.store().SetInt(keys::kTotalScore, c.balance);
    ClearRecentLog();
    EXPECT_EQ(progress::SpendCoins(c.price, "gun panel"), c.bought) << c.balance << " for " << c.price;
    EXPECT_EQ(Key(keys::kTotalScore), c.after) << c.balance << " for " << c.price;
    // Only a refused spend writes a log line; a successful one is silent.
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
  // Only winning the newest open level opens another: level 0 played at 0 gives 1, but replaying 3
  // with 10 open leaves 10. The limit stops the count early, so 49 becomes 50 under a limit of 50
  // and then stays there.
  for (Case c : {Case{0, 0, kLastLevel, 1}, Case{10, 3, kLastLevel, 10}, Case{98, 98, kLastLevel, 99},
                 Case{99, 99, kLastLevel, 99}, Case{49, 49, 50, 50}, Case{50, 50, 50, 50}}) {
    engine.store().SetInt(keys::kLevel, c.level);
    // The result says whether the saved level moved, so the expected value comes from comparing
    // the two columns.
    EXPECT_EQ(progress::UnlockNext(c.played, c.limit), c.after != c.level) << c.level << "/" << c.played;
    EXPECT_EQ(Key(keys::kLevel), c.after) << c.level << "/" << c.played;
  }
  engine.store().SetInt(keys::kLevel, 7);
  progress::UnlockAll();
  EXPECT_EQ(Key(keys::kLevel), kLastLevel);
  EXPECT_EQ(kLastLevel, kLevelCount - 1);
}

// At namespace scope because the hook lambda captures nothing and still has to write it.
bool hookRan = false;

TEST_F(ProgressTest, RemovingAdsWritesTheKeyRaisesTheFlagAndTellsTheManager) {
  hookRan = false;
  // The hook stores the flag's value instead of plain true, so hookRan also proves the order: a
  // hook called before the flag was raised would leave it false.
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
  // A refused take must not use up the flag, or the reward would be lost while no manager is
  // alive.
  EXPECT_FALSE(progress::TakeWaitingReward(false));
  EXPECT_TRUE(progress::rewardWaiting.load()) << "no manager: the reward keeps waiting";
  EXPECT_TRUE(progress::TakeWaitingReward(true));
  EXPECT_FALSE(progress::TakeWaitingReward(true)) << "one reward, one grant";
}

// Each field checked below first gets a value other than its reset one, so a field the reset
// skipped would show.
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

// ------------------------------------------------------------------ purchases

TEST_F(ProgressTest, APurchaseGrantsItsRewardOnceUnderItsToken) {
  int hookCalls = 0;
  // The lambda can use a static without capturing it, which gives it a way to the local counter.
  // The pointer is assigned separately because a static's initializer runs only once, even if the
  // test is repeated.
  static int* calls = nullptr;
  calls = &hookCalls;
  progress::SetAdsRemovedHook([] { ++*calls; });
  engine.store().SetInt(keys::kTotalScore, 100);

  // The token makes the grant repeatable without harm: the first call takes 100 to 600, the second
  // finds the token recorded, returns None and adds nothing.
  EXPECT_EQ(progress::GrantPurchase(progress::PurchaseReward::Coins, 500, "tok-coins"), progress::PurchaseGrant::Saved);
  EXPECT_EQ(progress::GrantPurchase(progress::PurchaseReward::Coins, 500, "tok-coins"), progress::PurchaseGrant::None)
      << "a token seen again";
  EXPECT_EQ(Key(keys::kTotalScore), 600);
  EXPECT_TRUE(progress::PurchaseGranted("tok-coins"));
  EXPECT_FALSE(progress::PurchaseGranted("tok-other"));

  EXPECT_NE(progress::GrantPurchase(progress::PurchaseReward::RemoveAds, 0, "tok-ads"), progress::PurchaseGrant::None);
  EXPECT_EQ(Key(keys::kRemoveAds), 1);
  EXPECT_TRUE(progress::adsRemoved.load());
  EXPECT_EQ(hookCalls, 1);
  EXPECT_NE(progress::GrantPurchase(progress::PurchaseReward::UnlockAll, 0, "tok-levels"), progress::PurchaseGrant::None);
  EXPECT_EQ(Key(keys::kLevel), kLastLevel);

  // A pack on a full purse stays full; a pack of no coins records nothing.
  engine.store().SetInt(keys::kTotalScore, std::numeric_limits<int>::max() - 3);
  // The purse gains only 3 of the 1200 coins, yet the purchase counts as granted and is not None.
  EXPECT_NE(progress::GrantPurchase(progress::PurchaseReward::Coins, 1200, "tok-full"), progress::PurchaseGrant::None);
  EXPECT_EQ(Key(keys::kTotalScore), std::numeric_limits<int>::max());
  EXPECT_EQ(progress::GrantPurchase(progress::PurchaseReward::Coins, 0, "tok-empty"), progress::PurchaseGrant::None);
  EXPECT_FALSE(progress::PurchaseGranted("tok-empty"));
  EXPECT_EQ(hookCalls, 1) << "only the remove-ads grant hides the banner";
}

// Reads one value through a separate read-only connection, so it sees only what has been committed
// to the file. The result is empty when the file cannot be opened, the query fails or the key has
// no row.
std::optional<int> IntOnDisk(const std::filesystem::path& file, const std::string& key) {
  sqlite3* db = nullptr;
  std::optional<int> out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT int_value FROM kv WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_int(st, 0);
    }
    // Finalizing a null statement does nothing, so this also suits a failed prepare. It has to
    // come before the close, which refuses while a statement is still open.
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

TEST(ProgressOnDisk, APurchaseRecordAndItsGrantReachTheFileTogetherOrNotAtAll) {
  testing::TempDir dir;
  platform::EngineConfig config;
  config.saveDir = dir.path();
  platform::Engine engine(config);
  const auto file = dir.path() / "progress.db";
  engine.store().SetInt(keys::kTotalScore, 100);
  // Puts the 100 coins in the file before it is locked, as the baseline for the later reads.
  engine.store().Flush();
  const std::string record = progress::PurchaseRecordKey("tok-1");

  // Another program holds the file: neither the coins nor the record get there, then both at once.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // The exclusive transaction keeps the store's connection from writing until the COMMIT below.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(progress::GrantPurchase(progress::PurchaseReward::Coins, 200, "tok-1"), progress::PurchaseGrant::Saved)
      << "the store's journal keeps the grant through a kill";
  EXPECT_EQ(engine.store().GetInt(keys::kTotalScore), 300) << "the game sees the grant at once";
  // This flush runs into the lock, which is how the store learns that the file refuses writes; the
  // next grant then returns Held instead of Saved.
  engine.store().Flush();
  EXPECT_EQ(progress::GrantPurchase(progress::PurchaseReward::Coins, 200, "tok-2"), progress::PurchaseGrant::Held)
      << "once the store knows the file refuses sets, a grant says it is held";
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(IntOnDisk(file, keys::kTotalScore), 100);
  EXPECT_FALSE(IntOnDisk(file, record).has_value());
  // With the lock gone, the retry writes everything that was waiting: 100 + 200 + 200 = 500 coins
  // and both purchase records.
  engine.store().RetryNow();
  EXPECT_EQ(IntOnDisk(file, keys::kTotalScore), 500);
  EXPECT_EQ(IntOnDisk(file, record), 1);
  EXPECT_EQ(IntOnDisk(file, progress::PurchaseRecordKey("tok-2")), 1);
}

// ------------------------------------------------------------------ stars

TEST_F(ProgressTest, BestStarsAreKeptPerLevelAndNeverLowered) {
  struct Case {
    int level;
    int stars;
    bool raised;
    int best;
  };
  // The rows share one store, so their order matters: level 0 rises to 2, ignores 1 and 2, rises
  // to 3 and ignores 1 again. A win of 7 stars is kept as 3 and one of 0 as 1. Levels -1 and
  // kLevelCount lie just outside the range, so nothing is kept and they read as 0.
  for (Case c : {Case{0, 2, true, 2}, Case{0, 1, false, 2}, Case{0, 2, false, 2}, Case{0, 3, true, 3},
                 Case{0, 1, false, 3}, Case{kLastLevel, 7, true, 3}, Case{5, 0, true, 1}, Case{-1, 3, false, 0},
                 Case{kLevelCount, 3, false, 0}}) {
    EXPECT_EQ(progress::KeepBestStars(c.level, c.stars), c.raised) << c.level << " " << c.stars;
    EXPECT_EQ(progress::BestStars(c.level), c.best) << c.level << " " << c.stars;
  }
  EXPECT_EQ(progress::BestStars(1), 0) << "a level never won";
  EXPECT_NE(progress::LevelStarsKey(1), progress::LevelStarsKey(10));
  // A damaged value reads as what the grid can show.
  engine.store().SetInt(progress::LevelStarsKey(2), 40);
  // The 40 went straight into the store, past the limit in KeepBestStars, so reading has to apply
  // the limit of 3 as well.
  EXPECT_EQ(progress::BestStars(2), 3);
}

}  // namespace
}  // namespace marksman
