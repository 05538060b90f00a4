// The sandbox ad networks: loads, fills, test creatives, and the thread each
// network's events arrive on.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/online/sandbox_fixture.h"

namespace marksman::platform {
namespace {

using testing::FastSandbox;
using testing::SandboxEngine;

// Records events with the thread they came on; any thread may add.
struct Recorder {
  // Taken where the Recorder is built, so build it on the thread that runs the test; built
  // elsewhere, it would compare every event with the wrong thread.
  std::thread::id mainId = std::this_thread::get_id();
  mutable std::mutex mutex;
  std::vector<std::string> events;
  // Entry i belongs to events[i]. Clear both lists together before AllOn is used again, or it
  // still judges events of an earlier phase.
  std::vector<bool> onMain;

  // The thread is read here, inside the call, so a handler has to call Add directly for the
  // recorded thread to be the one the event came on.
  void Add(std::string e) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(std::move(e));
    onMain.push_back(std::this_thread::get_id() == mainId);
  }
  // Returns a copy made under the lock, so a test can compare it while another thread goes on
  // adding.
  std::vector<std::string> Events() const {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
  // AllOn(false) asks that no event came on the main thread, which is stricter than "not all did".
  // With nothing recorded it is false for either argument, so a check cannot pass because the
  // events never came.
  bool AllOn(bool main) const {
    std::lock_guard<std::mutex> lock(mutex);
    for (bool m : onMain) {
      if (m != main) return false;
    }
    return !onMain.empty();
  }
};

TEST(SandboxAdMob, BannerLoadsOnTheWorkerShowsUnlessHiddenAndFailsWithoutFill) {
  auto settings = FastSandbox();
  SandboxEngine sb(settings);
  Recorder rec;
  auto view = sb.ads().admob().CreateBannerView("unit-a", AdSize::Banner(), AdPosition::Bottom);
  view->OnAdLoaded.Set([&] { rec.Add("loaded"); });
  view->OnAdFailedToLoad.Set([&](const std::string& m) { rec.Add("failed:" + m); });
  view->LoadAd(AdRequest{});
  // The two runs bracket the load: at 0.1 s nothing may have arrived, and by 0.1 + 0.15 = 0.25 s
  // the load must have ended.
  sb.Run(0.1);
  EXPECT_TRUE(rec.Events().empty());
  sb.Run(0.15);
  EXPECT_EQ(rec.Events(), std::vector<std::string>{"loaded"});
  EXPECT_TRUE(rec.AllOn(false)) << "AdMob events come on the worker thread";
  auto banners = sb.ads().Banners();
  ASSERT_EQ(banners.size(), 1u);
  // Nothing asked for the banner to be shown: loading alone makes it visible, unless Hide is
  // called.
  EXPECT_TRUE(banners[0].visible);
  EXPECT_EQ(banners[0].position, "bottom");
  view->Hide();
  EXPECT_FALSE(sb.ads().Banners()[0].visible);
  view->Destroy();
  EXPECT_TRUE(sb.ads().Banners().empty());

  // Applied to the running engine, after the first banner has filled. The second uses the same
  // unit id, so the changed configuration is what makes its load fail.
  sb.services.config->Apply("admob", "banner", "fill", "0");
  sb.services.config->Apply("admob", "banner", "failure", "No ad to show.");
  auto second = sb.ads().admob().CreateBannerView("unit-a", AdSize::Banner(), AdPosition::Top);
  second->OnAdFailedToLoad.Set([&](const std::string& m) { rec.Add("failed:" + m); });
  second->LoadAd(AdRequest{});
  sb.Run(0.3);
  // The recorder still holds the first banner's "loaded", so back() is never taken from an empty
  // list, and a missing failure event shows up as a mismatch.
  EXPECT_EQ(rec.Events().back(), "failed:No ad to show.");
  // The first banner was destroyed, so index 0 is the second one: a failed banner stays listed but
  // is not visible.
  EXPECT_FALSE(sb.ads().Banners()[0].visible);
}

TEST(SandboxAdMob, ALoadThatEndsOfflineFails) {
  SandboxEngine sb;
  Recorder rec;
  auto ad = sb.ads().admob().CreateInterstitialAd("unit-i");
  ad->OnAdLoaded.Set([&] { rec.Add("loaded"); });
  ad->OnAdFailedToLoad.Set([&](const std::string& m) { rec.Add("failed:" + m); });
  ad->LoadAd(AdRequest{});
  // Set after LoadAd, so the load starts online and is offline when it ends; that later state has
  // to decide the result.
  sb.engine->device().SetOfflineOverride(true);
  sb.Run(0.3);
  ASSERT_EQ(rec.Events().size(), 1u);
  // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
  // wording of the message open.
  EXPECT_EQ(rec.Events()[0].rfind("failed:", 0), 0u);
  EXPECT_FALSE(ad->IsLoaded());
}

TEST(SandboxCreative, InterstitialClosesOnlyAfterItsDelay) {
  SandboxEngine sb;
  Recorder rec;
  auto ad = sb.ads().admob().CreateInterstitialAd("unit-i");
  ad->OnAdClosed.Set([&] { rec.Add("closed"); });
  ad->LoadAd(AdRequest{});
  sb.Run(0.3);
  ASSERT_TRUE(ad->IsLoaded());
  ad->Show();
  EXPECT_FALSE(ad->IsLoaded()) << "a shown interstitial is used up";
  auto view = sb.ads().Creative();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->title, "TEST AD: AdMob interstitial");
  // Close is tried on both sides of the delay: refused at 1.5 s, accepted at 1.5 + 0.6 = 2.1 s.
  // The refused try must leave the creative up for the second.
  sb.Run(1.5);
  EXPECT_EQ(sb.ads().Act(CreativeAction::Close), CreativeResult::NotYetClosable);
  sb.Run(0.6);
  EXPECT_TRUE(sb.ads().Creative()->closable);
  EXPECT_EQ(sb.ads().Act(CreativeAction::Close), CreativeResult::Done);
  EXPECT_FALSE(sb.ads().Creative());
  EXPECT_TRUE(rec.Events().empty()) << "the close event is delivered on the next frame";
  sb.Run(1.0 / 60.0);
  EXPECT_EQ(rec.Events(), std::vector<std::string>{"closed"});
  EXPECT_EQ(sb.ads().Act(CreativeAction::Close), CreativeResult::NothingShown);
}

TEST(SandboxCreative, RewardedCountsDownThenRewardsOrIsSkippedForNothing) {
  SandboxEngine sb;
  Recorder rec;
  auto video = sb.ads().admob().RewardBasedVideo();
  EXPECT_EQ(video, sb.ads().admob().RewardBasedVideo()) << "one shared service";
  video->OnAdRewarded.Set([&](const AdReward&) { rec.Add("rewarded"); });
  video->OnAdClosed.Set([&] { rec.Add("closed"); });
  // Both rounds use the one service and the handlers set above. Skipping comes second, so a reward
  // left over from the watched round would show up as an extra event.
  for (bool watch : {true, false}) {
    SCOPED_TRACE(watch ? "watched" : "skipped");
    rec.events.clear();
    rec.onMain.clear();
    video->LoadAd(AdRequest{}, "unit-r");
    sb.Run(0.3);
    ASSERT_TRUE(video->IsLoaded());
    video->Show();
    sb.Run(2.0);
    EXPECT_EQ(sb.ads().Act(CreativeAction::Close), CreativeResult::NotYetClosable);
    if (watch) {
      // Close was refused at 2.0 s and must work at 2.0 + 3.1 = 5.1 s. In the other branch Skip
      // works at 2.0 s, where Close did not.
      sb.Run(3.1);
      EXPECT_EQ(sb.ads().Act(CreativeAction::Close), CreativeResult::Done);
    } else {
      EXPECT_EQ(sb.ads().Act(CreativeAction::Skip), CreativeResult::Done);
    }
    sb.Run(0.05);
    const std::vector<std::string> expected =
        watch ? std::vector<std::string>{"rewarded", "closed"} : std::vector<std::string>{"closed"};
    EXPECT_EQ(rec.Events(), expected);
  }
  // Complete jumps to the end of the countdown.
  video->LoadAd(AdRequest{}, "unit-r");
  sb.Run(0.3);
  video->Show();
  rec.events.clear();
  // No time runs between Show and these two calls, so Close can succeed only because Complete
  // ended the countdown. Both events then arrive in the next run, the reward first.
  EXPECT_EQ(sb.ads().Act(CreativeAction::Complete), CreativeResult::Done);
  EXPECT_EQ(sb.ads().Act(CreativeAction::Close), CreativeResult::Done);
  sb.Run(0.05);
  EXPECT_EQ(rec.Events(), (std::vector<std::string>{"rewarded", "closed"}));
}

TEST(SandboxAudienceNetwork, EventsArriveOnTheMainThreadCloseThenActivityDestroyed) {
  SandboxEngine sb;
  Recorder rec;
  auto& fb = sb.ads().audienceNetwork();
  fb.Initialize();
  // Initialize only starts the work; the network reports itself ready after time has run.
  EXPECT_FALSE(fb.IsInitialized());
  sb.Run(0.15);
  EXPECT_TRUE(fb.IsInitialized());
  auto ad = fb.CreateInterstitialAd("placement");
  ad->InterstitialAdDidLoad.Set([&] { rec.Add("load"); });
  ad->InterstitialAdDidClose.Set([&] { rec.Add("close"); });
  ad->InterstitialAdActivityDestroyed.Set([&] { rec.Add("destroyed"); });
  ad->LoadAd();
  sb.Run(0.3);
  ASSERT_EQ(rec.Events(), std::vector<std::string>{"load"});
  ASSERT_TRUE(ad->Show());
  sb.Run(2.1);
  // The result is not checked here; the "close" and "destroyed" events below show that the close
  // was accepted.
  sb.ads().Act(CreativeAction::Close);
  sb.Run(0.05);
  EXPECT_EQ(rec.Events(), (std::vector<std::string>{"load", "close", "destroyed"}));

  // The activity destroyed without a close: only that event.
  ad->LoadAd();
  sb.Run(0.3);
  ASSERT_TRUE(ad->Show());
  EXPECT_EQ(sb.ads().Act(CreativeAction::DestroyActivity), CreativeResult::Done);
  sb.Run(0.05);
  // The recorder was not cleared, so this is the whole history: three events from the first
  // showing, then "load" and "destroyed" from the second, five in all.
  EXPECT_EQ(rec.Events(), (std::vector<std::string>{"load", "close", "destroyed", "load", "destroyed"}));
  EXPECT_TRUE(rec.AllOn(true)) << "Facebook events come on the main thread";
}

// One object takes all three kinds of callback, so a single recorder keeps their order across
// initialisation, loading and showing. It is handed over as a plain pointer and stays owned by the
// test.
class UnityListener final : public UnityAdsInitializationListener, public UnityAdsLoadListener, public UnityAdsShowListener {
 public:
  Recorder rec;
  void OnInitializationComplete() override { rec.Add("init"); }
  void OnInitializationFailed(UnityAdsInitializationError e, const std::string& m) override {
    rec.Add("initfailed:" + std::string(ToString(e)) + ":" + m);
  }
  void OnUnityAdsAdLoaded(const std::string& u) override { rec.Add("loaded:" + u); }
  // The message is dropped here and in the show failure, so tests compare just the unit and the
  // error name; the initialisation failure keeps its message.
  void OnUnityAdsFailedToLoad(const std::string& u, UnityAdsLoadError e, const std::string&) override {
    rec.Add("loadfailed:" + u + ":" + std::string(ToString(e)));
  }
  void OnUnityAdsShowFailure(const std::string& u, UnityAdsShowError e, const std::string&) override {
    rec.Add("showfailed:" + u + ":" + std::string(ToString(e)));
  }
  void OnUnityAdsShowStart(const std::string& u) override { rec.Add("start:" + u); }
  void OnUnityAdsShowClick(const std::string& u) override { rec.Add("click:" + u); }
  void OnUnityAdsShowComplete(const std::string& u, UnityAdsShowCompletionState s) override {
    rec.Add("complete:" + u + ":" + std::string(ToString(s)));
  }
};

TEST(SandboxUnityAds, InitialisationFailsAsConfigured) {
  auto settings = FastSandbox();
  // Changed before the engine is built, because the settings go in through its constructor.
  settings.network(SandboxNetwork::UnityAds).init.succeed = false;
  settings.network(SandboxNetwork::UnityAds).init.error = "AD_BLOCKER_DETECTED";
  settings.network(SandboxNetwork::UnityAds).init.message = "blocked";
  SandboxEngine sb(settings);
  UnityListener l;
  sb.ads().unityAds().Initialize("1234", false, &l);
  sb.Run(0.15);
  EXPECT_EQ(l.rec.Events(), std::vector<std::string>{"initfailed:AD_BLOCKER_DETECTED:blocked"});
  EXPECT_FALSE(sb.ads().unityAds().IsInitialized());
  // The listener is declared after the engine and so is destroyed before it; the pointer is
  // withdrawn while it is still valid.
  sb.ads().unityAds().ForgetListener(&l);
}

TEST(SandboxUnityAds, ShowCompletesSkippedOrCompletedOnTheMainThread) {
  SandboxEngine sb;
  UnityListener l;
  auto& unity = sb.ads().unityAds();
  // Shown before Initialize, this must fail as NOT_INITIALIZED. The same call after initialisation
  // but before a load fails as NOT_READY, so the order of these calls picks the error.
  unity.Show("Android_Rewarded", &l);
  unity.Initialize("1234", false, &l);
  sb.Run(0.15);
  ASSERT_TRUE(unity.IsInitialized());
  unity.Show("Android_Rewarded", &l);  // not loaded yet
  unity.Load("Android_Rewarded", &l);
  unity.Load("Android_Interstitial", &l);
  sb.Run(0.3);
  EXPECT_EQ(l.rec.Events(), (std::vector<std::string>{"showfailed:Android_Rewarded:NOT_INITIALIZED", "init",
                                                      "showfailed:Android_Rewarded:NOT_READY",
                                                      "loaded:Android_Rewarded", "loaded:Android_Interstitial"}));
  EXPECT_TRUE(l.rec.AllOn(false)) << "initialisation, load and show-failure callbacks come on the worker";

  // The events so far came on the worker; left in, they would make the AllOn(true) check below
  // fail.
  l.rec.events.clear();
  l.rec.onMain.clear();
  unity.Show("Android_Rewarded", &l);
  ASSERT_TRUE(sb.ads().Creative());
  EXPECT_EQ(sb.ads().Creative()->kind, CreativeKind::Rewarded);
  // Skipping after 1 s ends the rewarded ad as SKIPPED, while the interstitial, closed after 2.1
  // s, counts as COMPLETED.
  sb.Run(1.0);
  sb.ads().Act(CreativeAction::Skip);
  sb.Run(0.05);
  unity.Show("Android_Interstitial", &l);
  EXPECT_EQ(sb.ads().Creative()->kind, CreativeKind::Interstitial);
  sb.Run(2.1);
  sb.ads().Act(CreativeAction::Close);
  sb.Run(0.05);
  EXPECT_EQ(l.rec.Events(), (std::vector<std::string>{"start:Android_Rewarded", "complete:Android_Rewarded:SKIPPED",
                                                      "start:Android_Interstitial",
                                                      "complete:Android_Interstitial:COMPLETED"}));
  EXPECT_TRUE(l.rec.AllOn(true)) << "show start and complete come on the main thread";

  // A forgotten listener hears nothing more.
  unity.Load("Android_Rewarded", &l);
  // Called while the load is still pending, so its result has nobody to go to. The count stays at
  // the four start and complete events from above.
  unity.ForgetListener(&l);
  sb.Run(0.3);
  EXPECT_EQ(l.rec.Events().size(), 4u) << l.rec.Events().back();
}

TEST(SandboxRequests, EachLoadKeepsWhatItAskedForAndTheCreativeShowsIt) {
  SandboxEngine sb;
  EXPECT_FALSE(sb.ads().LastRequest(SandboxNetwork::AdMob)) << "nothing was loaded yet";

  // AdMob: the request travels with the load.
  auto ad = sb.ads().admob().CreateInterstitialAd("unit-i");
  ad->LoadAd(AdRequest{.nonPersonalized = true, .childDirected = true});
  // Read before any time has run: the request is on record as soon as LoadAd is called, not when
  // the load ends.
  auto admob = sb.ads().LastRequest(SandboxNetwork::AdMob);
  ASSERT_TRUE(admob);
  EXPECT_TRUE(admob->nonPersonalized);
  EXPECT_TRUE(admob->childDirected);
  sb.Run(0.3);
  ASSERT_TRUE(ad->IsLoaded());
  ad->Show();
  ASSERT_TRUE(sb.ads().Creative());
  EXPECT_EQ(sb.ads().Creative()->title, "TEST AD: AdMob interstitial (non-personalised) (child-directed)");
  sb.ads().Act(CreativeAction::Skip);

  // Facebook takes no request: the configuration in force when it loads applies,
  // and a later change reaches the next load only.
  sb.ads().SetRequestConfiguration(AdRequest{.nonPersonalized = true});
  auto fb = sb.ads().audienceNetwork().CreateInterstitialAd("placement");
  fb->LoadAd();
  // No time has run since LoadAd, so the first load is still pending when the configuration
  // changes; its record must keep the earlier value.
  sb.ads().SetRequestConfiguration(AdRequest{});
  auto first = sb.ads().LastRequest(SandboxNetwork::AudienceNetwork);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->nonPersonalized);
  EXPECT_FALSE(first->childDirected);
  sb.ads().audienceNetwork().CreateInterstitialAd("placement")->LoadAd();
  EXPECT_FALSE(sb.ads().LastRequest(SandboxNetwork::AudienceNetwork)->nonPersonalized);
  // AdMob's record still says true after the configuration was reset and two Facebook loads were
  // made.
  EXPECT_TRUE(sb.ads().LastRequest(SandboxNetwork::AdMob)->nonPersonalized) << "each network keeps its own";
}

}  // namespace
}  // namespace marksman::platform
