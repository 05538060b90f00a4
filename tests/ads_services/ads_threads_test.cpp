// The hand-over from the networks' and services' threads to the main thread,
// with the worker racing the frames (no lockstep), as on a phone. These run
// under ThreadSanitizer too.
#include <atomic>
#include <thread>

#include "ads_world.h"
#include "progress/progress.h"

namespace marksman::testing {
namespace {

using platform::CreativeAction;
using platform::CreativeResult;
using platform::SandboxNetwork;

platform::SandboxSettings Racing() {
  auto s = WithRemote({{"Ads_Priority", "2"}, {"Menu_Ads", "false"}});
  s.lockstep = false;
  for (auto& net : s.networks) {
    net.init.latency = 0.0;
    for (auto& k : net.kinds) k.latency = 0.0;
  }
  s.firebase.dependencyLatency = 0.0;
  s.firebase.fetchLatency = 0.0;
  return s;
}

TEST(ThreadsAdsHandOver, FetchedValuesAreSeenWhenTheFlagIsAndEveryNetworkStarts) {
  WorldDef def;
  def.settings = Racing();
  AdsWorld w(def);
  ASSERT_TRUE(w.RunUntil([] { return FirebaseManager::isVariablesFetched.load(std::memory_order_acquire); }));
  // Whoever sees the flag sees the values written before it.
  EXPECT_EQ(w.remote().adsPriority.load(std::memory_order_relaxed), 2);
  EXPECT_FALSE(w.remote().isMenuAds.load(std::memory_order_relaxed));
  w.RunUntilAllLoaded();
  EXPECT_TRUE(w.ads().isAdsInitialized);
  w.ads().ShowInterstitial();
  EXPECT_EQ(w.Showing(), SandboxNetwork::AudienceNetwork);
}

TEST(ThreadsAdsHandOver, AnAdmobRewardRaisedOnTheWorkerIsGrantedOnceOnTheMainThread) {
  WorldDef def;
  def.settings = Racing();
  AdsWorld w(def);
  w.RunUntilAllLoaded();
  for (int watch = 0; watch < 5; ++watch) {
    w.engine().store().SetInt("Total_Score", 0);
    ASSERT_TRUE(w.RunUntil([&] { return w.ads().IsAdmobRewardedVideoLoaded(); }));
    w.ads().ShowRewardedVideoAd(RewardedAdnetwork::AdmobRewardedVideo);
    ASSERT_EQ(w.sandbox().Act(CreativeAction::Complete), CreativeResult::Done);
    ASSERT_EQ(w.sandbox().Act(CreativeAction::Close), CreativeResult::Done);
    int grants = 0;
    // A scene controller's poll, frame after frame, while the worker raises the flag.
    ASSERT_TRUE(w.RunUntil([&] {
      if (AdsManager::TakePendingReward()) ++grants;
      return grants > 0 && !w.ads().isLoadingAdmobRewarded;
    }));
    w.Run(0.1);
    if (AdsManager::TakePendingReward()) ++grants;
    EXPECT_EQ(grants, 1);
  }
}

TEST(ThreadsAdsHandOver, AManagerGoneWhileCallbacksRaceIsNeverCalledBack) {
  for (int round = 0; round < 5; ++round) {
    WorldDef def;
    def.settings = Racing();
    auto w = std::make_unique<AdsWorld>(def);
    w->Run(0.1 * round);
    // Loaders and fetches in flight make callbacks due on the worker...
    w->ads().LoadAndRequestAdmobRewardedVideoAd();
    w->sandbox().admob().RewardBasedVideo()->LoadAd(platform::AdRequest{}, "unit");
    w->Run(1.0 / 60.0);
    // ... while the world (manager first, then the back ends) goes away; the
    // sanitizers report any callback that reaches a destroyed manager.
    platform::Ref<AdsManager> manager = AdsManager::Instance;
    ASSERT_TRUE(manager.alive());
    w.reset();
    EXPECT_FALSE(manager.alive()) << "the manager itself was destroyed, not just forgotten";
  }
}

TEST(ThreadsAdsHandOver, GiveRewardRaisedByManyThreadsIsTakenAtMostOncePerRaise) {
  // The take as a screen does it once the manager is known to be alive.
  AdsManager::giveReward = false;
  std::atomic<int> raised{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> raisers;
  for (int i = 0; i < 3; ++i) {
    raisers.emplace_back([&] {
      while (!stop.load()) {
        if (!AdsManager::giveReward.exchange(true)) raised.fetch_add(1);
        std::this_thread::yield();
      }
    });
  }
  int taken = 0;
  for (int i = 0; i < 20000; ++i) {
    if (progress::TakeWaitingReward(true)) ++taken;
  }
  stop = true;
  for (auto& t : raisers) t.join();
  if (progress::TakeWaitingReward(true)) ++taken;
  EXPECT_EQ(taken, raised.load()) << "every raise is granted exactly once";
}

}  // namespace
}  // namespace marksman::testing
