// The advertising manager's life: the saved ad-removal state, the 24-hour
// period, remote enable switches, connectivity, test mode, and revisits of the menu.
#include "ads_services/ads_overlay.h"
#include "ads_world.h"

namespace marksman::testing {
namespace {

using platform::SandboxAdKind;
using platform::SandboxNetwork;

// The key has three outcomes: 0 or absent clears the flag, 1 sets it, and the unknown value 2
// leaves it as it was and logs a message.
TEST(AdsManagerCreation, TheSavedRemoveAdsKeyDecidesTheRemovalFlag) {
  struct Case {
    std::optional<int> key;  // nothing: no key saved
    bool before;             // the flag as an earlier run of this process left it
    bool after;
  };
  // Most cases start with the opposite of the expected flag, so the key must really change it. The
  // value 2 appears with both starting flags, which shows that the flag is kept and not forced one
  // way.
  const Case cases[] = {{std::nullopt, true, false}, {0, true, false}, {1, false, true}, {2, false, false}, {2, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key ? std::to_string(*c.key) : "absent");
    WorldDef def;
    if (c.key) def.keys.push_back({"RemoveAds", *c.key});
    // The world resets statics first; the earlier value is put back in the menu's set-up.
    def.menuScene = [before = c.before](platform::Scene&) { AdsManager::isAdsRemoved = before; };
    AdsWorld w(def);
    EXPECT_EQ(AdsManager::isAdsRemoved.load(), c.after);
    EXPECT_TRUE(w.engine().store().HasKey("RemoveAds"));
    // An absent key is written as 0 at the start, so later reads find a stored value.
    if (!c.key) {
      EXPECT_EQ(w.engine().store().GetInt("RemoveAds"), 0);
    }
    // Comparing an empty optional with a number gives false, so the case without a key skips this
    // check.
    if (c.key == 2) {
      EXPECT_TRUE(AdsWorld::Logged("\"RemoveAds\" is 2"));
    }
  }
}

// A date is saved as well, so a period test would have something to examine. The missing "prev
// date" message then proves that permanent removal skips it.
TEST(AdsManagerCreation, RemovedForGoodLoadsNoBannerOrInterstitialButRewardedAdsStillLoad) {
  WorldDef def;
  def.keys = {{"RemoveAds", 1}, {"Year", 2026}, {"Month", 12}, {"Day", 22}};
  AdsWorld w(def);
  // The result is not checked here, because the separate expectations below show which network's
  // rewarded advertisement is missing.
  w.RunUntil([&] { return w.ads().IsAdmobRewardedVideoLoaded() && w.ads().isUnityRewardedReady && w.ads().isFbRewardedLoaded; });
  // Four more seconds cover at least one 3 s tick, giving any unwanted banner or interstitial
  // loader time to act.
  w.Run(4.0);
  EXPECT_TRUE(w.ads().IsAdmobRewardedVideoLoaded());
  EXPECT_TRUE(w.ads().isUnityRewardedReady);
  EXPECT_TRUE(w.ads().isFbRewardedLoaded);
  EXPECT_FALSE(w.ads().isBannerLoaded);
  EXPECT_FALSE(w.ads().IsAdsLoaded());
  for (auto net : {SandboxNetwork::AdMob, SandboxNetwork::AudienceNetwork, SandboxNetwork::UnityAds}) {
    // Started loads are counted, not finished ones, so a request that failed or was still under
    // way would also break the test.
    EXPECT_EQ(w.sandbox().LoadsStarted(net, SandboxAdKind::Banner), 0);
    EXPECT_EQ(w.sandbox().LoadsStarted(net, SandboxAdKind::Interstitial), 0);
  }
  EXPECT_FALSE(AdsWorld::Logged("prev date")) << "the period is not tested once ads are removed for good";
  w.ads().ShowInterstitial();
  EXPECT_FALSE(w.Showing());
}

// The period runs while less than 24 hours have passed since the stored time. 10:00:01 the day
// before is 86399 s ago and keeps ads off; 10:00:00 is 86400 s ago and ends the period.
TEST(AdsManagerPeriod, TheAdFreePeriodEndsAtTheFirstStartAfterAFullDay) {
  struct Case {
    const char* name;
    platform::DateTime stored;
    bool adsOff;
  };
  // The clock at start is 2026-12-22 10:00:00.
  const Case cases[] = {
      {"23:59:59 ago", {2026, 12, 21, 10, 0, 1}, true},
      {"exactly 24 h ago", {2026, 12, 21, 10, 0, 0}, false},
      {"three days ago", {2026, 12, 19, 9, 0, 0}, false},
      {"clock set back", {2026, 12, 23, 9, 0, 0}, true},
      {"clock set back a week", {2026, 12, 29, 9, 0, 0}, true},
  };
  // In the two cases with the clock set back, the stored time lies 23 hours and 167 hours in the
  // future. The second is more than a day away and still keeps ads off, so the sign of the
  // difference matters and not just its size.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorldDef def;
    // WatchAds is stored along with the date because the two belong together: both survive while
    // the period runs, and both are reset when it ends.
    def.keys = {{"WatchAds", 4},         {"Year", c.stored.year}, {"Month", c.stored.month}, {"Day", c.stored.day},
                {"Hour", c.stored.hour}, {"Min", c.stored.minute}, {"Sec", c.stored.second}};
    AdsWorld w(def);
    w.Run(0.05);
    EXPECT_EQ(AdsManager::isAdsRemovedByReward.load(), c.adsOff);
    auto& store = w.engine().store();
    if (c.adsOff) {
      EXPECT_TRUE(AdsWorld::Logged("Keep Ads Off"));
      EXPECT_EQ(store.GetInt("Year"), c.stored.year);
      EXPECT_EQ(store.GetInt("WatchAds"), 4);
    } else {
      EXPECT_TRUE(AdsWorld::Logged("Re-enable ADS"));
      // Setting the year to 0 is what marks that there is no period, so the next start does not
      // test the date again.
      for (const char* k : {"WatchAds", "Year", "Month", "Day", "Hour", "Min", "Sec"}) EXPECT_EQ(store.GetInt(k), 0) << k;
    }
    EXPECT_TRUE(AdsWorld::Logged("prev date : "));
  }
}

// The year alone decides whether a period exists. A non-zero year with an impossible month and day
// is treated as a running period whose start is lost, so it begins again from the current date.
TEST(AdsManagerPeriod, YearZeroMeansNoPeriodAndADamagedDateStartsItAgain) {
  {
    WorldDef def;
    def.keys = {{"Year", 0}, {"Month", 12}, {"Day", 21}, {"Hour", 10}};
    AdsWorld w(def);
    w.Run(0.05);
    EXPECT_FALSE(AdsManager::isAdsRemovedByReward);
    EXPECT_FALSE(AdsWorld::Logged("prev date"));
    EXPECT_EQ(w.engine().store().GetInt("Month"), 12) << "the other keys are left alone";
  }
  {
    WorldDef def;
    def.keys = {{"Year", 2026}, {"Month", 13}, {"Day", 40}};
    AdsWorld w(def);
    w.Run(0.05);
    EXPECT_TRUE(AdsManager::isAdsRemovedByReward);
    // One message is expected, and the keys then hold the clock's own date, 22 December, in place
    // of month 13 and day 40.
    EXPECT_EQ(AdsWorld::Count("is no valid date"), 1);
    EXPECT_EQ(w.engine().store().GetInt("Month"), 12);
    EXPECT_EQ(w.engine().store().GetInt("Day"), 22);
  }
}

// The six parts all differ, so two keys written the wrong way round would fail. The clock is moved
// away from its starting time to show that SaveDate reads it at the moment of the call.
TEST(AdsManagerPeriod, SaveDateStoresTheLocalDateAndTime) {
  AdsWorld w;
  w.engine().device().SetClock({2027, 1, 2, 3, 4, 5});
  w.ads().SaveDate();
  auto& s = w.engine().store();
  EXPECT_EQ(s.GetInt("Year"), 2027);
  EXPECT_EQ(s.GetInt("Month"), 1);
  EXPECT_EQ(s.GetInt("Day"), 2);
  EXPECT_EQ(s.GetInt("Hour"), 3);
  EXPECT_EQ(s.GetInt("Min"), 4);
  EXPECT_EQ(s.GetInt("Sec"), 5);
}

// The Facebook banner needs Facebook on and AdMob off, which only the second case has. In the
// first both are on, and in the third Facebook itself is off.
TEST(AdsManagerNetworks, RemoteSwitchesDecideWhichNetworksStart) {
  struct Case {
    const char* admob;
    const char* facebook;
    const char* unity;
    bool fbBanner;
  };
  const Case cases[] = {{"true", "true", "true", false}, {"false", "true", "false", true}, {"true", "false", "true", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("admob ") + c.admob + " facebook " + c.facebook + " unity " + c.unity);
    AdsWorld w({WithRemote({{"Admob_Ads", c.admob}, {"Facebook_Ads", c.facebook}, {"Unity_Ads", c.unity}})});
    w.Run(5.0);
    AdsManager& a = w.ads();
    EXPECT_EQ(a.isAdsInitialized.load(), std::string(c.admob) == "true");
    // The loaders are looked up by the name they were scheduled under. This shows that a network
    // was started even if its advertisement has not arrived yet.
    EXPECT_EQ(a.IsScheduled("LoadBannerAd"), std::string(c.admob) == "true");
    EXPECT_EQ(a.IsScheduled("InitializeAndLoadFacebookInterstitialAd"), std::string(c.facebook) == "true");
    EXPECT_EQ(a.IsScheduled("LoadUnityInterstitialAd"), std::string(c.unity) == "true");
    EXPECT_EQ(a.IsScheduled("InitializeAndLoadFacebookBannerAd"), c.fbBanner)
        << "the Facebook banner only stands in when AdMob is off";
    if (c.fbBanner) {
      EXPECT_TRUE(a.isFbBannerLoaded);
      a.ShowFacebookBanner();
      auto banners = w.sandbox().Banners();
      ASSERT_EQ(banners.size(), 1u);
      EXPECT_TRUE(banners[0].visible);
      EXPECT_EQ(banners[0].position, "top");
    }
  }
}

TEST(AdsManagerNetworks, NoFacebookAdvertisingOffAndroid) {
  // The platform is read when the routine starts: set it in the menu's set-up.
  WorldDef def;
  def.menuScene = [](platform::Scene&) { platform::Device().SetPlatform(platform::RuntimePlatform::LinuxPlayer); };
  AdsWorld linux(def);
  linux.Run(5.0);
  EXPECT_FALSE(linux.ads().IsRoutineRunning("InitializeFacebookAds"));
  EXPECT_FALSE(linux.ads().IsScheduled("InitializeAndLoadFacebookInterstitialAd"));
  // Another network's loader must be running, so the test cannot pass merely because nothing
  // started at all.
  EXPECT_TRUE(linux.ads().IsScheduled("LoadAndRequestInterstitial"));
}

// Starting offline must not use up the single chance to start: each network's routine keeps
// waiting for the remote values and goes on when they arrive.
TEST(AdsManagerNetworks, OfflineAtStartWaitsThenStartsOnceOnline) {
  WorldDef def;
  def.offline = true;
  AdsWorld w(def);
  w.Run(5.0);
  EXPECT_EQ(w.online().fetchCount(), 0);
  EXPECT_FALSE(FirebaseManager::isVariablesFetched);
  EXPECT_FALSE(w.ads().isAdsInitialized);
  EXPECT_FALSE(AdsManager::isNetConnected);
  EXPECT_EQ(w.ads().RunningRoutineCount(), 3) << "all three networks wait for the remote values";
  w.engine().device().SetOfflineOverride(false);
  w.Run(1.0);
  // Exactly one fetch is expected, so neither the offline wait nor the frames after the
  // reconnection may queue up extra ones.
  EXPECT_EQ(w.online().fetchCount(), 1);
  EXPECT_TRUE(FirebaseManager::isVariablesFetched);
  EXPECT_TRUE(AdsManager::isNetConnected);
  w.RunUntilAllLoaded();
}

// The real ids are set first to show which ones test mode overwrites. The interstitial id gives
// way to a sample unit, while the native and Facebook ids are left as the scene set them.
TEST(AdsManagerNetworks, TestModeUsesTheSampleUnitsAndUnityStaysOutOfTestMode) {
  WorldDef def;
  def.sceneValues = [](AdsManager& a) {
    a.testMode = true;
    a.admobInterstitialId = "real-unit";
    a.admobNativeId = "native";
    a.fbInterstitialId = "fb-unit";
  };
  AdsWorld w(def);
  w.Run(2.0);
  EXPECT_EQ(w.ads().admobInterstitialId, "ca-app-pub-3940256099942544/1033173712");
  EXPECT_EQ(w.ads().admobRewardedVideoId, "ca-app-pub-3940256099942544/5224354917");
  EXPECT_EQ(w.ads().admobAdaptiveBannerId, "ca-app-pub-3940256099942544/6300978111");
  EXPECT_EQ(w.ads().admobAppOpenId, "ca-app-pub-3940256099942544/3419835294");
  EXPECT_EQ(w.ads().admobNativeId, "native");
  EXPECT_EQ(w.ads().fbInterstitialId, "fb-unit");
  EXPECT_TRUE(w.sandbox().unityAds().IsInitialized());
  // The manager's test mode is not passed on to Unity Ads, which starts with its own test flag
  // off.
  EXPECT_FALSE(w.sandbox().unityTestMode());
}

// A failed start is not fatal: the loading routine stays alive, waiting for an initialisation that
// never comes, and no request goes out in the meantime.
TEST(AdsManagerNetworks, UnityInitialisationFailureIsLoggedAndUnityWaits) {
  auto s = FastSandbox();
  s.network(SandboxNetwork::UnityAds).init.succeed = false;
  s.network(SandboxNetwork::UnityAds).init.message = "no game";
  AdsWorld w({s});
  w.Run(5.0);
  // The parts of the message are joined without spaces, and the search has to match them exactly
  // as logged.
  EXPECT_TRUE(AdsWorld::Logged("Unity Ads Initialization Failed:INTERNAL_ERRORMessage: no game"));
  EXPECT_TRUE(w.ads().IsRoutineRunning("LoadUnityAds"));
  EXPECT_EQ(w.sandbox().LoadsStarted(SandboxNetwork::UnityAds, SandboxAdKind::Interstitial), 0);
}

// The drop is seen within one frame, but the return waits for the next tick of the repeating
// loader, hence the limit of 3.5 s.
TEST(AdsManagerConnectivity, GoingOfflineTakesTheBannerDownAndItReturnsOnline) {
  AdsWorld w;
  ASSERT_TRUE(w.RunUntil([&] { return w.ads().isBannerLoaded.load(); }));
  ASSERT_EQ(w.sandbox().Banners().size(), 1u);
  EXPECT_TRUE(w.sandbox().Banners()[0].visible);
  w.engine().device().SetOfflineOverride(true);
  w.Run(1.0 / 60.0);
  EXPECT_FALSE(AdsManager::isNetConnected);
  EXPECT_FALSE(w.ads().isBannerLoaded);
  EXPECT_FALSE(w.ads().bannerAd);
  EXPECT_TRUE(w.sandbox().Banners().empty());
  // Four seconds contain at least one 3 s tick, so this shows that the tick itself refuses to load
  // while offline.
  w.Run(4.0);
  EXPECT_TRUE(w.sandbox().Banners().empty()) << "no load while offline";
  w.engine().device().SetOfflineOverride(false);
  EXPECT_TRUE(w.RunUntil([&] { return w.ads().isBannerLoaded.load(); }, 3.5)) << "back within about timeToLoadAds";
  EXPECT_TRUE(w.sandbox().Banners()[0].visible);
}

// The menu scene brings its own manager objects each time it loads. The first ones survive the
// change of scene and the newcomers must go, or every network would be loaded twice.
TEST(AdsManagerScenes, ARevisitedMenuKeepsTheFirstManagerAndItsLoaders) {
  AdsWorld w;
  w.RunUntilAllLoaded();
  // Plain pointers are kept to compare identity after the second visit. Counting the objects by
  // name then shows that no duplicate is left beside the originals.
  AdsManager* first = &w.ads();
  FirebaseManager* firstRemote = &w.remote();
  w.engine().scenes().LoadScene("MainScene");
  w.Run(0.1);
  ASSERT_TRUE(AdsManager::Instance.alive()) << "the manager survives the scene change";
  w.engine().scenes().LoadScene("MainMenu");
  w.Run(0.1);
  EXPECT_EQ(AdsManager::Instance.get(), first);
  EXPECT_EQ(FirebaseManager::Instance.get(), firstRemote);
  EXPECT_EQ(w.engine().FindAllObjects("AdsManager").size(), 1u);
  EXPECT_EQ(w.engine().FindAllObjects("FirebaseManager").size(), 1u);
  EXPECT_EQ(w.engine().FindAllObjects("FireBaseHandler").size(), 1u) << "a later visit's holder goes";
  EXPECT_TRUE(first->IsScheduled("LoadAndRequestInterstitial"));
  EXPECT_TRUE(FirebaseManager::isVariablesFetched) << "the duplicate holder leaves the flag alone";
  EXPECT_EQ(AdsWorld::Count("Firebase Successfully Initialized..."), 2) << "crash reporting starts once a run";
}

}  // namespace
}  // namespace marksman::testing

namespace marksman::testing {
namespace {

TEST(AdsOverlay, ShowsEachNetworkTheRemoteValuesAndTheAdFreeState) {
  WorldDef def;
  // The stored start is 9:00 and the clock reads 10:00, so the period is one hour old. The overlay
  // therefore gives its end as 9:00 the next day, with the unset minutes and seconds counted as 0.
  def.keys = {{"Year", 2026}, {"Month", 12}, {"Day", 22}, {"Hour", 9}};
  AdsWorld w(def);
  // Rewarded advertisements still load during the ad-free period, so waiting for all three
  // networks finishes even though no interstitial will come.
  ASSERT_TRUE(w.RunUntil([&] {
    return w.ads().IsUnityRewardedVideoLoaded() && w.ads().IsAdmobRewardedVideoLoaded() && w.ads().isFbRewardedLoaded;
  }));
  w.ads().ShowRewardedVideoAd(RewardedAdnetwork::UnityRewardedVideo);
  w.Run(0.5);
  auto lines = AdsOverlayLines();
  // There is one line for each of the three networks, then the remote values, the ad-free state
  // and the advertisement now showing.
  ASSERT_EQ(lines.size(), 6u);
  // Searching backwards from position 0 can match only at the start of the line, so this is a test
  // for a prefix.
  EXPECT_EQ(lines[0].rfind("AdMob initialised", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("interstitial - | rewarded loading loaded"), std::string::npos)
      << "no interstitial in the period, the rewarded video ready: " << lines[0];
  EXPECT_NE(lines[1].find("rewarded loaded"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("rewarded loaded"), std::string::npos) << "ready until the show completes: " << lines[2];
  EXPECT_EQ(lines[3], "remote: fetched | priority 1 | AdMob on | Unity Ads on | Facebook on | menu ads on");
  EXPECT_EQ(lines[4], "ad-free: 24-hour period until 2026-12-23T09:00:00 | online");
  // The countdown comes from the 0.5 s run after the show began: 4.5 s are left of 5 s. With no
  // saved choice the request counts as non-personalised.
  EXPECT_EQ(lines[5], "TEST AD: Unity Ads rewarded video (non-personalised) | 4.5 s left") << "no choice saved";
}

}  // namespace
}  // namespace marksman::testing
