// The remote-configuration holder, analytics logger and crash-reporting starter.
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ads_world.h"
#include "platform/online/analytics_log.h"

namespace marksman::testing {
namespace {

using platform::DependencyStatus;
using platform::FetchOutcome;

// Drives the remote-configuration holder, the analytics logger and the crash-reporting starter
// inside a simulated game world. Most tests set up what the server will answer, build an AdsWorld,
// advance it with Run or RunUntil, then compare the holder's values, the fetch count and the log.
// An online phase is the unit of work: it makes one attempt, a successful fetch copies the values,
// and going offline clears the two static flags but not the values. Because those flags and the
// log can also be reached without a world object, each test waits for the flag it needs before it
// reads any value.
TEST(FirebaseManagerValues, RemoteValuesAreCopiedWithTheirDefaultsAndChecks) {
  struct Case {
    std::optional<const char*> priority;  // nothing: the server lacks the key
    int expected;
    const char* log;
  };
  // Values that parse but lie outside 1 to 3 are kept as they are, so 7 stays 7 and 0 stays 0 and
  // only the log tells; text that is no number falls back to 1. 65538 is 65536 + 2, so its low 16
  // bits give 2, which is in range and logs nothing.
  const Case cases[] = {
      {"2", 2, nullptr},
      {"65538", 2, nullptr},  // only the low 16 bits count
      {std::nullopt, 1, nullptr},
      {"abc", 1, "\"Ads_Priority\" is \"abc\", not a whole number; using the default 1"},
      {"7", 7, "\"Ads_Priority\" 7 is outside 1 to 3: no advertisement will be shown"},
      {"0", 0, "\"Ads_Priority\" 0 is outside 1 to 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.priority.value_or("absent"));
    auto s = FastSandbox();
    // An absent priority leaves the key out of the map altogether, which is a different case from
    // sending an empty text.
    if (c.priority) s.firebase.remote["Ads_Priority"] = *c.priority;
    AdsWorld w({s});
    ASSERT_TRUE(w.RunUntil([] { return FirebaseManager::isVariablesFetched.load(); }, 2.0));
    EXPECT_EQ(w.remote().adsPriority.load(), c.expected);
    if (c.log) {
      EXPECT_EQ(AdsWorld::Count(c.log), 1) << c.log;
    }
    // The server gave nothing else: every switch keeps its registered default.
    EXPECT_TRUE(w.remote().isAdmob && w.remote().isUnity && w.remote().isFacebook && w.remote().isMenuAds &&
                w.remote().nextToMenu);
  }
}

// Priority 3 and the three switches sent as false all differ from the registered defaults, so
// these results can only come from the server's answer.
TEST(FirebaseManagerValues, EveryKeyIsReadFromTheServer) {
  AdsWorld w({WithRemote({{"Ads_Priority", "3"},
                          {"NextToMenu", "false"},
                          {"Menu_Ads", "false"},
                          {"Admob_Ads", "false"},
                          {"Unity_Ads", "true"},
                          {"Facebook_Ads", "maybe"},
                          {"Cross_Promotion_Store_Link", "market://details?id=x"},
                          {"Cross_Promotion_Image_Link", "https://example.invalid/p.png"}})});
  ASSERT_TRUE(w.RunUntil([] { return FirebaseManager::isVariablesFetched.load(); }, 2.0));
  FirebaseManager& r = w.remote();
  EXPECT_EQ(r.adsPriority.load(), 3);
  EXPECT_FALSE(r.nextToMenu);
  EXPECT_FALSE(r.isMenuAds);
  EXPECT_FALSE(r.isAdmob);
  EXPECT_TRUE(r.isUnity);
  EXPECT_TRUE(r.isFacebook) << "a value that is no bool takes the default";
  EXPECT_TRUE(AdsWorld::Logged("\"Facebook_Ads\" is \"maybe\", not true or false; using the default true"));
  EXPECT_EQ(r.crossPromotionStoreLink.load(), "market://details?id=x");
  EXPECT_EQ(r.crossPromotionImageLink.load(), "https://example.invalid/p.png");
  EXPECT_TRUE(FirebaseManager::isInitialized);
  EXPECT_TRUE(AdsWorld::Logged("Fetched Successfully..."));
}

// Defaults are applied only by a successful fetch: here the priority stays 0 rather than the
// default 1 and isAdmob stays false rather than true. Only isMenuAds is switched on by the
// failure.
TEST(FirebaseManagerFetch, AFetchThatDoesNotSucceedSaysWhyAndAllowsMenuAds) {
  struct Case {
    FetchOutcome outcome;
    const char* log;
  };
  const Case cases[] = {
      {FetchOutcome::Pending, "Latest Fetch Call Still Pending..."},
      {FetchOutcome::Throttled, "Fetch Throttled Until 2031-02-03 04:05:06"},
      {FetchOutcome::Error, "Fetch Failed For Unknown Reason..."},
      {FetchOutcome::Invalid, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(platform::ToString(c.outcome)));
    auto s = FastSandbox();
    s.firebase.fetch = c.outcome;
    // Set for each row but visible only in the throttled one, whose message prints the fields
    // zero-padded to two digits.
    s.firebase.throttledUntil = {2031, 2, 3, 4, 5, 6};
    AdsWorld w({s});
    // A fixed run instead of RunUntil, since no flag will turn true here; it also leaves time for
    // an unwanted retry to show up in the count.
    w.Run(2.0);
    EXPECT_FALSE(FirebaseManager::isVariablesFetched);
    EXPECT_TRUE(w.remote().isMenuAds);
    EXPECT_EQ(w.remote().adsPriority.load(), 0) << "no fetch yet: no priority, no advertisement";
    EXPECT_FALSE(w.remote().isAdmob);
    if (c.log) {
      EXPECT_TRUE(AdsWorld::Logged(c.log)) << c.log;
    }
    for (const char* other : {"Latest Fetch Call Still Pending...", "Fetch Throttled Until", "Fetch Failed For Unknown Reason..."}) {
      // Skips the fragment that belongs to this row's own message. A search is needed rather than
      // equality because "Fetch Throttled Until" is only the start of the full text. The null test
      // must come first: a std::string may not be built from a null pointer.
      if (!c.log || std::string(c.log).find(other) == std::string::npos) {
        EXPECT_FALSE(AdsWorld::Logged(other)) << other;
      }
    }
    EXPECT_EQ(w.online().fetchCount(), 1) << "no retry while online";
    EXPECT_FALSE(w.ads().isAdsInitialized) << "the networks wait for a successful fetch";
  }
}

TEST(FirebaseManagerFetch, EachOnlinePhaseFetchesOnceAndOfflineDropsOnlyTheFlag) {
  // Both values differ from what the defaults would give, so values that were kept can be told
  // from values that were set again.
  AdsWorld w({WithRemote({{"Menu_Ads", "false"}, {"Ads_Priority", "2"}})});
  ASSERT_TRUE(w.RunUntil([] { return FirebaseManager::isVariablesFetched.load(); }, 2.0));
  // Three further seconds online give a second fetch the chance to appear; the count has to stay
  // at one.
  w.Run(3.0);
  EXPECT_EQ(w.online().fetchCount(), 1);
  EXPECT_FALSE(w.remote().isMenuAds);

  w.engine().device().SetOfflineOverride(true);
  w.Run(0.05);
  EXPECT_FALSE(FirebaseManager::isVariablesFetched);
  EXPECT_FALSE(FirebaseManager::isInitialized);
  EXPECT_EQ(w.remote().adsPriority.load(), 2) << "the copied values stay";
  EXPECT_FALSE(w.remote().isMenuAds);
  EXPECT_TRUE(w.ads().IsScheduled("LoadAndRequestInterstitial")) << "networks already running keep running";

  // Back online, the fetch fails this time: menu interstitials are allowed again.
  w.config().Apply("firebase", "fetch", "outcome", "error");
  // The error outcome is in place before the connection returns, because the new phase starts its
  // fetch without being asked.
  w.engine().device().SetOfflineOverride(false);
  w.Run(1.0);
  EXPECT_EQ(w.online().fetchCount(), 2);
  EXPECT_TRUE(w.remote().isMenuAds);
  EXPECT_FALSE(FirebaseManager::isVariablesFetched);
  // A failed fetch touches isMenuAds alone; the priority copied in the first phase is still 2.
  EXPECT_EQ(w.remote().adsPriority.load(), 2);
}

// The dependency check comes before initialisation, the fetch and the default app, and its result
// holds for the whole online phase. Making the dependencies available is not enough; the
// connection has to drop and return before they are checked again.
TEST(FirebaseManagerFetch, UnavailableDependenciesStopEverythingUntilTheNextOnlinePhase) {
  auto s = FastSandbox();
  s.firebase.dependencies = DependencyStatus::UnavailableUpdaterequired;
  AdsWorld w({s});
  w.Run(3.0);
  EXPECT_EQ(AdsWorld::Count("Could not resolve all Firebase dependencies: UnavailableUpdaterequired"), 2)
      << "once from the holder, once from crash reporting";
  EXPECT_FALSE(FirebaseManager::isInitialized);
  EXPECT_EQ(w.online().fetchCount(), 0);
  EXPECT_FALSE(w.online().defaultAppCreated());

  w.config().Apply("firebase", "dependencies", "status", "Available");
  w.Run(1.0);
  EXPECT_EQ(w.online().fetchCount(), 0) << "nothing more is tried while online";
  w.engine().device().SetOfflineOverride(true);
  // Time must pass between the two overrides so that the running game sees the offline state and
  // ends the phase.
  w.Run(0.05);
  w.engine().device().SetOfflineOverride(false);
  ASSERT_TRUE(w.RunUntil([] { return FirebaseManager::isVariablesFetched.load(); }, 2.0));
  EXPECT_TRUE(FirebaseManager::isInitialized);
  EXPECT_TRUE(w.online().defaultAppCreated());
}

TEST(FirebaseManagerAnalytics, LevelEventsReachTheAnalyticsFile) {
  WorldDef def;
  // The process id keeps test processes running side by side apart. A folder left by an earlier
  // process with the same id is removed first, since its stored events would upset the count of
  // three.
  def.saveDir = std::filesystem::temp_directory_path() / ("mk-level-events-" + std::to_string(::getpid()));
  std::filesystem::remove_all(def.saveDir);
  AdsWorld w(def);
  w.Run(0.05);
  ASSERT_TRUE(FirebaseManager::Instance.alive());
  FirebaseManager::Instance->LogCustomEvent("Level_1_Started");
  FirebaseManager::Instance->LogCustomEvent("Level_1_Completed");
  FirebaseManager::Instance->LogCustomEvent("Removed_Ads_24_Hours_FreeMode");
  // The in-memory list is complete as soon as the calls return and keeps their order, so it needs
  // no waiting, unlike the file.
  EXPECT_EQ(w.online().analytics().EventsThisRun(),
            (std::vector<std::string>{"Level_1_Started", "Level_1_Completed", "Removed_Ads_24_Hours_FreeMode"}));
  // The log's writer thread commits them a moment later.
  auto stored = platform::ReadAnalyticsFile(def.saveDir / "analytics.db");
  // Waits in real time, at most 200 times 10 ms or about two seconds, because the writer is a
  // thread of its own. The file may not be readable yet, so the optional is tested before its
  // size.
  for (int wait = 0; wait < 200 && (!stored || stored->size() < 3u); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stored = platform::ReadAnalyticsFile(def.saveDir / "analytics.db");
  }
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 3u);
  EXPECT_EQ((*stored)[1].name, "Level_1_Completed");
  // An exact stamp can be expected only because event times follow the world's clock and not the
  // machine's.
  EXPECT_EQ((*stored)[1].time, "2026-12-22T10:00:00");
  std::filesystem::remove_all(def.saveDir);
}

TEST(FirebaseManagerAnalytics, WithoutOnlineServicesTheMenuStillRunsAndSaysWhy) {
  // Another part's test may build the menu with no back ends installed.
  ResetAdsStatics();
  {
    // A bare engine is used in place of AdsWorld so that no network or online back end is
    // installed. The show and log calls below must then return normally and leave their reason in
    // the log.
    platform::Engine engine(platform::EngineConfig{});
    engine.device().SetOfflineOverride(false);
    engine.scenes().Register("MainMenu", [](platform::Scene& scene) { AddAdsAndOnlineServices(scene); });
    platform::ClearRecentLog();
    engine.StartWithScene(0);
    engine.Frames(300);
    ASSERT_TRUE(FirebaseManager::Instance.alive());
    FirebaseManager::Instance->LogCustomEvent("Level_2_Started");
    AdsManager::Instance->ShowInterstitial();
    AdsManager::Instance->ShowRewardedVideoAd(RewardedAdnetwork::UnityRewardedVideo);
    EXPECT_TRUE(AdsWorld::Logged("no ad networks are installed"));
    EXPECT_TRUE(AdsWorld::Logged("no online services are installed"));
    EXPECT_TRUE(AdsWorld::Logged("analytics event \"Level_2_Started\" not recorded"));
    EXPECT_TRUE(AdsManager::isNetConnected);
    EXPECT_FALSE(FirebaseManager::isVariablesFetched);
  }
  // The engine ends with the block above, so the statics are reset only after the scene objects
  // are gone.
  ResetAdsStatics();
}

TEST(FirebaseCrashlyticsStart, CrashReportingStartsOnceARunOnlineOrNot) {
  WorldDef def;
  // Staying offline separates the two starters: the default app is created all the same, while the
  // holder never fetches.
  def.offline = true;
  AdsWorld w(def);
  w.Run(0.5);
  EXPECT_TRUE(w.online().defaultAppCreated()) << "crash reporting does not need the internet";
  EXPECT_EQ(w.online().fetchCount(), 0);
  EXPECT_EQ(AdsWorld::Count("Firebase Successfully Initialized..."), 1);
}

TEST(FireBaseHandlerLife, TheFirstHolderStaysAndLaterCopiesGo) {
  AdsWorld w;
  w.Run(0.05);
  // Kept only for comparing addresses and never dereferenced, so the checks stay valid even if the
  // object were replaced.
  FireBaseHandler* first = FireBaseHandler::instance.get();
  ASSERT_TRUE(first);
  // Each return to the menu builds that scene again with a holder of its own; two rounds would
  // show copies adding up.
  for (int visit = 0; visit < 2; ++visit) {
    w.engine().scenes().LoadScene("MainScene");
    w.Run(0.05);
    EXPECT_EQ(FireBaseHandler::instance.get(), first) << "kept across the scene change";
    w.engine().scenes().LoadScene("MainMenu");
    w.Run(0.05);
  }
  EXPECT_EQ(FireBaseHandler::instance.get(), first);
  EXPECT_EQ(w.engine().FindObjectsOfType<FireBaseHandler>(true).size(), 1u) << "no pile of holders";
}

TEST(FirebaseManagerFetch, AnotherMenuVisitKeepsTheFetchedValues) {
  // Menu_Ads false serves as the marker: a default or a failed fetch would turn it to true.
  AdsWorld w({WithRemote({{"Menu_Ads", "false"}})});
  ASSERT_TRUE(w.RunUntil([] { return FirebaseManager::isVariablesFetched.load(); }, 2.0));
  w.engine().scenes().LoadScene("MainScene");
  w.Run(0.05);
  w.engine().scenes().LoadScene("MainMenu");
  w.Run(1.0);
  EXPECT_TRUE(FirebaseManager::isVariablesFetched) << "the menu's duplicate holder leaves the flags alone";
  EXPECT_TRUE(FirebaseManager::isInitialized);
  EXPECT_FALSE(w.remote().isMenuAds);
  EXPECT_EQ(w.online().fetchCount(), 1);
}

TEST(FirebaseManagerFetch, AFetchThatLandsAfterItsOnlinePhaseIsDropped) {
  auto s = FastSandbox();
  s.firebase.fetchLatency = 1.0;
  AdsWorld w({s});
  // Waits for isInitialized, which comes before the result lands. With a latency of 1 s the
  // connection is cut while the fetch is still under way, and the answer arrives during the 2 s
  // offline.
  ASSERT_TRUE(w.RunUntil([] { return FirebaseManager::isInitialized.load(); }, 2.0));
  ASSERT_EQ(w.online().fetchCount(), 1);
  w.engine().device().SetOfflineOverride(true);
  w.Run(2.0);
  EXPECT_FALSE(FirebaseManager::isVariablesFetched) << "offline, and the fetch belonged to the phase that ended";
  EXPECT_TRUE(AdsWorld::Logged("a result of an online phase that has ended is dropped"));
  w.engine().device().SetOfflineOverride(false);
  // The limit is 3 s because the new phase's fetch needs its full 1 s of latency again.
  ASSERT_TRUE(w.RunUntil([] { return FirebaseManager::isVariablesFetched.load(); }, 3.0));
  EXPECT_EQ(w.online().fetchCount(), 2) << "the new phase fetches again";
}

}  // namespace
}  // namespace marksman::testing
