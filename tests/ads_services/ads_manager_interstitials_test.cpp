// Interstitials: the priority walk, the removal and connectivity guards, and
// each network's close paths.
#include "ads_world.h"

namespace marksman::testing {
namespace {

using platform::CreativeAction;
using platform::CreativeResult;
using platform::SandboxNetwork;

// Which networks fill their interstitials.
platform::SandboxSettings Filling(bool admob, bool unity, bool facebook, const char* priority) {
  auto s = WithRemote({{"Ads_Priority", priority}});
  // Entry 2 of kinds is the interstitial one. Fill is set to 1.0 or 0.0 and nothing between, so
  // the loaded state of each network follows its flag and the tests can assert it.
  s.network(SandboxNetwork::AdMob).kinds[2].fill = admob ? 1.0 : 0.0;
  s.network(SandboxNetwork::UnityAds).kinds[2].fill = unity ? 1.0 : 0.0;
  s.network(SandboxNetwork::AudienceNetwork).kinds[2].fill = facebook ? 1.0 : 0.0;
  return s;
}

// Each row gets a world of its own, waits for the loads and shows one interstitial. The rows give
// the walk for "2" as Facebook, AdMob, Unity and for "3" as Unity, AdMob, Facebook; for "1", AdMob
// and Unity both come before Facebook.
TEST(AdsInterstitials, ShowInterstitialPicksTheFirstReadyNetworkInPriorityOrder) {
  struct Case {
    const char* priority;
    bool admob, unity, facebook;
    std::optional<SandboxNetwork> shown;
  };
  // The values 0, 4 and -1 match no order, so nothing shows although all three are loaded. 65539
  // is 65536 + 3, so its low 16 bits leave 3 and Unity Ads comes first.
  const Case cases[] = {
      {"1", true, false, true, SandboxNetwork::AdMob},
      {"1", false, true, true, SandboxNetwork::UnityAds},
      {"1", false, false, true, SandboxNetwork::AudienceNetwork},
      {"2", true, false, true, SandboxNetwork::AudienceNetwork},
      {"2", true, true, false, SandboxNetwork::AdMob},
      {"2", false, true, false, SandboxNetwork::UnityAds},
      {"3", true, false, true, SandboxNetwork::AdMob},
      {"3", false, false, true, SandboxNetwork::AudienceNetwork},
      {"3", true, true, true, SandboxNetwork::UnityAds},
      {"0", true, true, true, std::nullopt},
      {"4", true, true, true, std::nullopt},
      {"-1", true, true, true, std::nullopt},
      {"65539", true, true, true, SandboxNetwork::UnityAds},  // low 16 bits: 3
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("priority ") + c.priority + (c.admob ? " admob" : "") + (c.unity ? " unity" : "") +
                 (c.facebook ? " facebook" : ""));
    AdsWorld w({Filling(c.admob, c.unity, c.facebook, c.priority)});
    w.Run(3.5);
    // Checked before showing, because an empty screen proves nothing about the walk if the loads
    // went differently. A failed ASSERT ends the whole test, and the trace above names the row.
    ASSERT_EQ(w.ads().IsAdmobInterstitialLoaded(), c.admob);
    ASSERT_EQ(w.ads().IsUnityInterstitialLoaded(), c.unity);
    ASSERT_EQ(w.ads().IsFacebookInterstitialLoaded(), c.facebook);
    w.ads().ShowInterstitial();
    EXPECT_EQ(w.Showing(), c.shown);
  }
}

TEST(AdsInterstitials, NothingShowsDuringTheAdFreePeriodOrOffline) {
  {
    AdsWorld w;
    w.RunUntilAllLoaded();
    AdsManager::isAdsRemovedByReward = true;  // the period starts while an interstitial is loaded
    // The AdMob object still holds its ad while IsAdsLoaded says no. So it is the ad-free flag,
    // not a missing ad, that keeps the screen empty.
    EXPECT_TRUE(w.ads().admobInterstitialAd->IsLoaded());
    EXPECT_FALSE(w.ads().IsAdsLoaded());
    w.ads().ShowInterstitial();
    EXPECT_FALSE(w.Showing());
  }
  {
    AdsWorld w;
    w.RunUntilAllLoaded();
    w.engine().device().SetOfflineOverride(true);
    // One frame at 60 per second runs with the device offline before anything is asked to show.
    // The ads loaded earlier are not what is missing here.
    w.Run(1.0 / 60.0);
    w.ads().ShowInterstitial();
    EXPECT_FALSE(w.Showing());
    // The call that names its networks has to respect the connection just as the priority walk
    // does.
    w.ads().ShowInterstitialAd(InterstitialAdnetwork::UnityVideoOrAdmobInterstitial);
    EXPECT_FALSE(w.Showing());
  }
}

TEST(AdsInterstitials, UnityVideoOrAdmobFallsBackToAdmob) {
  // Unity Ads has nothing to offer, so the second half of the pair must step in. Facebook is
  // filled too, which shows that the fallback goes to AdMob and not to just any ready network.
  AdsWorld w({Filling(true, false, true, "1")});
  w.Run(3.5);
  w.ads().ShowInterstitialAd(InterstitialAdnetwork::UnityVideoOrAdmobInterstitial);
  EXPECT_EQ(w.Showing(), SandboxNetwork::AdMob);
}

TEST(AdsInterstitials, AdmobCloseMarksItClosedAndTheNextTickReloads) {
  AdsWorld w;
  w.RunUntilAllLoaded();
  w.ads().ShowInterstitialAd(InterstitialAdnetwork::AdmobInterstitial);
  ASSERT_EQ(w.Showing(), SandboxNetwork::AdMob);
  // IsAdsShowed is still false with the ad on screen; it turns true once the close has been
  // handled, as checked below.
  EXPECT_FALSE(w.ads().IsAdsShowed());
  w.Run(2.0);
  ASSERT_EQ(w.sandbox().Act(CreativeAction::Close), CreativeResult::Done);
  // Three frames at 60 per second give the close event time to reach the manager, yet are too
  // short for the reload to have cleared the closed mark.
  w.Run(0.05);
  EXPECT_TRUE(w.ads().IsAdmobInterstitialClose);
  EXPECT_TRUE(w.ads().IsAdsShowed());
  EXPECT_TRUE(AdsWorld::Logged("HandleOnInterstitialAdClosed event received"));
  // The reload comes with a periodic tick and not with the close itself, so the wait allows 3.5 s.
  EXPECT_TRUE(w.RunUntil([&] { return w.ads().IsAdmobInterstitialLoaded(); }, 3.5));
  EXPECT_FALSE(w.ads().IsAdmobInterstitialClose) << "a new load clears the closed mark";
}

TEST(AdsInterstitials, UnitySkippedIsOverJustLikeCompleted) {
  for (auto action : {CreativeAction::Skip, CreativeAction::Close}) {
    AdsWorld w({WithRemote({{"Ads_Priority", "3"}})});
    w.RunUntilAllLoaded();
    // Read before the show, so the comparison at the end holds whatever balance the world starts
    // with.
    const int coins = w.engine().store().GetInt("Total_Score");
    w.ads().ShowInterstitial();
    ASSERT_EQ(w.Showing(), SandboxNetwork::UnityAds);
    // The skip is sent after half a second and the close after two, so both an early and a later
    // end of the ad are covered.
    w.Run(action == CreativeAction::Close ? 2.0 : 0.5);
    ASSERT_EQ(w.sandbox().Act(action), CreativeResult::Done);
    w.Run(0.05);
    // Neither ready nor loading: the shown ad is used up and no new request has been made yet. A
    // loading flag left raised here would claim a request that does not exist.
    EXPECT_FALSE(w.ads().isUnityInterstitialReady);
    EXPECT_FALSE(w.ads().isUnityInterstitialLoading);
    EXPECT_TRUE(w.ads().IsUnityInterstitialClose);
    EXPECT_EQ(w.engine().store().GetInt("Total_Score"), coins) << "no reward for an interstitial";
  }
}

TEST(AdsInterstitials, AFacebookActivityDestroyedWithoutACloseActsAsAClose) {
  for (auto action : {CreativeAction::Close, CreativeAction::DestroyActivity}) {
    AdsWorld w({WithRemote({{"Ads_Priority", "2"}})});
    w.RunUntilAllLoaded();
    // Kept so that the ad object after the close can be compared with the one that was shown.
    auto firstAd = w.ads().fbInterstitialAd;
    w.ads().ShowInterstitial();
    ASSERT_EQ(w.Showing(), SandboxNetwork::AudienceNetwork);
    w.Run(2.0);
    ASSERT_EQ(w.sandbox().Act(action), CreativeResult::Done);
    w.Run(0.05);
    EXPECT_TRUE(w.ads().IsFBInterstitailClosed);
    EXPECT_NE(w.ads().fbInterstitialAd, firstAd) << "a new interstitial is built at once";
    EXPECT_TRUE(w.ads().isLoadingFacebookInterstitial);
    // Each log line must appear for its own action and be absent for the other, which proves that
    // the two ends take different callbacks to the same state.
    EXPECT_EQ(AdsWorld::Logged("Interstitial activity destroyed without being closed first."),
              action == CreativeAction::DestroyActivity);
    EXPECT_EQ(AdsWorld::Logged("Interstitial Ad Closed."), action == CreativeAction::Close);
    // One second is enough here, against 3.5 s for AdMob, because the new request goes out with
    // the close and does not wait for a tick.
    EXPECT_TRUE(w.RunUntil([&] { return w.ads().IsFacebookInterstitialLoaded(); }, 1.0));
    EXPECT_FALSE(w.ads().IsFBInterstitailClosed) << "a new load clears the closed mark";
  }
}

TEST(AdsInterstitials, EmptyUnitsAreReportedOnceAndNeverLoad) {
  WorldDef def;
  // Runs while the menu scene is being set up, so the manager has the empty ids before its loaders
  // start.
  def.sceneValues = [](AdsManager& a) {
    a.testMode = false;
    a.admobInterstitialId.clear();
    a.fbInterstitialId.clear();
  };
  AdsWorld w(def);
  // Ten seconds span several load ticks, so a count of 1 below means that the message is not
  // repeated at each of them.
  w.Run(10.0);
  EXPECT_EQ(AdsWorld::Count("Admob Interstitial ID Cannot Be Empty..."), 1);
  EXPECT_EQ(AdsWorld::Count("Facebook Interstitial Id Can't Be Empty.."), 1);
  EXPECT_FALSE(w.ads().admobInterstitialAd);
  EXPECT_EQ(w.sandbox().LoadsStarted(SandboxNetwork::AudienceNetwork, platform::SandboxAdKind::Interstitial), 0);
}

TEST(AdsInterstitials, AFailedLoadIsRetriedAtTheNextTick) {
  auto s = Filling(false, true, true, "1");
  // This text comes back inside the manager's log line, which ties the logged failure to this
  // load.
  s.network(SandboxNetwork::AdMob).kinds[2].failure = "Sandbox: no fill";
  AdsWorld w({s});
  w.Run(2.9);
  EXPECT_EQ(w.sandbox().LoadsStarted(SandboxNetwork::AdMob, platform::SandboxAdKind::Interstitial), 1);
  EXPECT_TRUE(AdsWorld::Logged("HandleOnInterstitialAdFailedToLoad event received with message: Sandbox: no fill"));
  // Changes the running sandbox, so the next attempt can succeed. The count goes from 1 at 2.9 s
  // to 2 at 5.9 s: a single retry in between.
  w.config().Apply("admob", "interstitial", "fill", "1");
  w.Run(3.0);
  EXPECT_EQ(w.sandbox().LoadsStarted(SandboxNetwork::AdMob, platform::SandboxAdKind::Interstitial), 2);
  EXPECT_TRUE(w.ads().IsAdmobInterstitialLoaded());
}

}  // namespace
}  // namespace marksman::testing

namespace marksman::testing {
namespace {

// Closes the creative on screen and waits until every network is loaded again.
void CloseAndReload(AdsWorld& w) {
  w.Run(2.0);
  // A failed ASSERT leaves this helper but not the test that called it, which then goes on with
  // its own checks.
  ASSERT_EQ(w.sandbox().Act(CreativeAction::Close), CreativeResult::Done);
  w.Run(0.05);
  // With everything loaded again, a refusal to show afterwards cannot be blamed on a missing ad.
  w.RunUntilAllLoaded();
}

TEST(AdsInterstitials, TwoInterstitialsAreAtLeastTheRemoteGapApart) {
  {
    AdsWorld w;  // no value fetched for the gap: 45 s
    w.RunUntilAllLoaded();
    w.ads().ShowInterstitial();
    ASSERT_TRUE(w.Showing());
    CloseAndReload(w);
    w.ads().ShowInterstitial();
    EXPECT_FALSE(w.Showing()) << "a few seconds after the last one";
    EXPECT_TRUE(AdsWorld::Logged("the gap is 45 s: none now"));
    // The reload has already used some of the time since the last ad, so 45 s more is sure to pass
    // the gap.
    w.Run(45.0);
    w.ads().ShowInterstitial();
    EXPECT_TRUE(w.Showing()) << "the gap has passed";
  }
  {
    AdsWorld w({WithRemote({{"Interstitial_Gap_Seconds", "0"}})});
    w.RunUntilAllLoaded();
    w.ads().ShowInterstitial();
    ASSERT_TRUE(w.Showing());
    CloseAndReload(w);
    w.ads().ShowInterstitial();
    EXPECT_TRUE(w.Showing()) << "0 switches the gap off";
  }
  {
    AdsWorld w({WithRemote({{"Interstitial_Gap_Seconds", "-3"}})});
    // The gap can be judged once the fetch is over; before that, 45 would merely be the value that
    // applies with nothing fetched.
    ASSERT_TRUE(w.RunUntil([] { return FirebaseManager::isVariablesFetched.load(); }, 3.0));
    EXPECT_EQ(w.remote().interstitialGapSeconds.load(), 45) << "a negative gap is logged and 45 applies";
    EXPECT_TRUE(AdsWorld::Logged("\"Interstitial_Gap_Seconds\" is \"-3\""));
  }
}

}  // namespace
}  // namespace marksman::testing
