// Rewarded advertisements and the reward dispatch: AdMob's flag handed to the
// scene controllers, Facebook's and Unity Ads' grants on the spot.
#include "ads_services/network_priority.h"
#include "ads_world.h"
#include "platform/core/engine.h"

namespace marksman::testing {
namespace {

using platform::CreativeAction;
using platform::CreativeResult;
using platform::SandboxNetwork;

// Stands in for a scene controller (MenuManger, GUIManager, GameManager): it
// takes the pending AdMob reward in its every-frame hook and grants it, and
// registers itself as the screens a reward reaches.
class RewardPoller final : public platform::Component {
 public:
  // The counters are static so that all pollers of a world add to the same totals. They outlive
  // the world, so WithPollers clears them before the next one.
  static inline int grants = 0;
  static inline std::vector<std::string> panels;
  static inline int skips = 0;
  static inline int removeAdsWatches = 0;
  // OnCreate reads this to choose which screens to register, so it must be set before that hook
  // runs. WithPollers sets it on the component that AddComponent returns.
  bool isGameScene = false;

  void OnCreate() override {
    if (isGameScene) {
      // Each entry pairs the callback with its owner, this component, so that a reward reaches the
      // screen only while the owner is alive. A second game poller assigns over the first, so one
      // grant opens one panel.
      RewardDispatch::gameInfoPanel = {this, [](const std::string& t, const std::string& d) { panels.push_back("game:" + t + "|" + d); }};
      RewardDispatch::skipLevel = {this, [] { ++skips; }};
      RewardDispatch::removeAdsOnWatchAds = {this, [] { ++removeAdsWatches; }};
    } else {
      RewardDispatch::menuInfoPanel = {this, [](const std::string& t, const std::string& d) { panels.push_back("menu:" + t + "|" + d); }};
    }
  }
  void OnFrame() override {
    // Taking the flag also lowers it. With two pollers in the same frame, the first gets past this
    // line and the second returns, which keeps one reward at one grant.
    if (!AdsManager::TakePendingReward() || !AdsManager::Instance.alive()) return;
    ++grants;
    RewardDispatch::Grant(AdsManager::Instance->currentRewardAdType);
  }
  static void Reset() {
    grants = skips = removeAdsWatches = 0;
    panels.clear();
  }
};

WorldDef WithPollers(int menuPollers, int gamePollers) {
  // Must come before the world is built, since the counts of an earlier world or table row would
  // otherwise be added to this one's.
  RewardPoller::Reset();
  WorldDef def;
  // The count is captured by value because the function runs later, when the scene is set up, and
  // by then the parameter is gone.
  def.menuScene = [menuPollers](platform::Scene& scene) {
    for (int i = 0; i < menuPollers; ++i) scene.CreateObject("MenuManger").AddComponent<RewardPoller>();
  };
  def.gameScene = [gamePollers](platform::Scene& scene) {
    for (int i = 0; i < gamePollers; ++i) scene.CreateObject("GUIManager").AddComponent<RewardPoller>().isGameScene = true;
  };
  return def;
}

// Title and text are joined by a bar, as the poller's panel callbacks do. The tests put "menu:" or
// "game:" in front to tell which scene's panel opened.
const std::string kCoinsText = "CONGRATS|YOU HAVE GOT 50 COINS. \nENJOY.";

TEST(AdsRewarded, AnAdmobRewardIsGrantedOnceOnTheNextFrameEvenWithTwoControllersPolling) {
  AdsWorld w(WithPollers(0, 2));
  // The manager is created in the menu, yet it is used after this change of scene, so the test
  // also relies on it living on in the game scene.
  w.engine().scenes().LoadScene("MainScene");
  w.RunUntilAllLoaded();
  w.engine().store().SetInt("Total_Score", 100);
  w.ads().currentRewardAdType = RewardAdType::FixedCoins;
  w.ads().ShowRewardedVideoAd(RewardedAdnetwork::AdmobRewardedVideo);
  ASSERT_EQ(w.Showing(), SandboxNetwork::AdMob);
  // No Complete action is sent: after 5.1 s the video has earned its reward by itself while still
  // on screen. The close follows separately and must not grant again, so the balance goes from 100
  // to 150 once.
  w.Run(5.1);
  EXPECT_EQ(RewardPoller::grants, 1);
  EXPECT_FALSE(AdsManager::giveReward) << "the flag is lowered by the grant";
  EXPECT_EQ(w.engine().store().GetInt("Total_Score"), 150);
  EXPECT_EQ(RewardPoller::panels, std::vector<std::string>{"game:" + kCoinsText});
  EXPECT_EQ(w.sandbox().Act(CreativeAction::Close), CreativeResult::Done);
  w.Run(0.05);
  EXPECT_FALSE(w.ads().isLoadingAdmobRewarded) << "the close lets the next tick load again";
  EXPECT_EQ(RewardPoller::grants, 1);
}

TEST(AdsRewarded, TwoRewardsRaisedBeforeAFrameGiveOneGrant) {
  AdsWorld w(WithPollers(1, 0));
  w.Run(0.1);
  w.engine().store().SetInt("Total_Score", 0);
  // The flag holds one bit, so a second raise before any frame changes nothing. One take lowers
  // it, and the balance ends at 50 and not 100.
  AdsManager::giveReward = true;
  AdsManager::giveReward = true;
  w.Run(1.0 / 60.0);
  // More frames after the grant show that nothing is left over to be taken. No reward kind was
  // chosen in this test, so the 50 coins also show that fixed coins are the default.
  w.Run(0.1);
  EXPECT_EQ(RewardPoller::grants, 1);
  EXPECT_EQ(w.engine().store().GetInt("Total_Score"), 50);
}

TEST(AdsRewarded, ARewardRaisedDuringASceneChangeIsGrantedByTheNextScenesController) {
  AdsWorld w(WithPollers(1, 1));
  w.Run(0.1);
  w.engine().store().SetInt("Total_Score", 0);
  w.ads().currentRewardAdType = RewardAdType::SkipLevel;
  w.engine().scenes().LoadScene("MainScene");
  w.Run(1.0 / 60.0);  // the menu's last frame; the game scene is set up at its end
  // Raised while the menu's controller is gone and the game scene's has not run.
  AdsManager::giveReward = true;
  EXPECT_EQ(RewardPoller::grants, 0);
  w.Run(1.0 / 60.0);
  EXPECT_FALSE(AdsManager::giveReward);
  EXPECT_EQ(RewardPoller::grants, 1);
  // The skip callback is registered by the game scene's poller alone, so this count proves which
  // controller did the granting.
  EXPECT_EQ(RewardPoller::skips, 1);
}

TEST(AdsRewarded, FacebookAndUnityGrantOnTheSpotWithTheSameTexts) {
  for (auto network : {RewardedAdnetwork::FacebookRewardedVideo, RewardedAdnetwork::UnityRewardedVideo}) {
    SCOPED_TRACE(network == RewardedAdnetwork::FacebookRewardedVideo ? "facebook" : "unity");
    AdsWorld w(WithPollers(1, 0));
    w.RunUntilAllLoaded();
    w.engine().store().SetInt("Total_Score", 10);
    w.ads().ShowRewardedVideoAd(network);
    ASSERT_TRUE(w.Showing());
    w.Run(2.0);
    // Complete and Close are sent with no frame in between, so the single frame below has to
    // handle both. The balance goes from 10 to 60, not to 110.
    ASSERT_EQ(w.sandbox().Act(CreativeAction::Complete), CreativeResult::Done);
    ASSERT_EQ(w.sandbox().Act(CreativeAction::Close), CreativeResult::Done);
    w.Run(1.0 / 60.0);
    EXPECT_EQ(w.engine().store().GetInt("Total_Score"), 60);
    EXPECT_EQ(RewardPoller::grants, 0) << "no flag: the event itself granted";
    EXPECT_EQ(RewardPoller::panels, std::vector<std::string>{"menu:" + kCoinsText});
    // Holds trivially for Facebook; for Unity Ads it says that the watched video no longer counts
    // as ready.
    EXPECT_FALSE(w.ads().isUnityRewardedReady && network == RewardedAdnetwork::UnityRewardedVideo);
    EXPECT_TRUE(w.RunUntil([&] {
      return network == RewardedAdnetwork::FacebookRewardedVideo ? w.ads().IsFacebookRewardedVideoLoaded()
                                                                 : w.ads().IsUnityRewardedVideoLoaded();
    }, 3.5)) << "the next video loads";
    EXPECT_EQ(w.engine().store().GetInt("Total_Score"), 60) << "one reward for one watch";
  }
}

TEST(AdsRewarded, SkippedOrCutShortGivesNothing) {
  struct Case {
    RewardedAdnetwork network;
    CreativeAction action;
    const char* log;
  };
  // The Unity row names no log line, so the log check below is left out for it. The Facebook rows
  // cover both a skip and an activity that goes away without a close event.
  const Case cases[] = {
      {RewardedAdnetwork::UnityRewardedVideo, CreativeAction::Skip, nullptr},
      {RewardedAdnetwork::AdmobRewardedVideo, CreativeAction::Skip, "HandleRewardedAdClosed event received"},
      {RewardedAdnetwork::FacebookRewardedVideo, CreativeAction::Skip, "Facebook Rewarded Ad Closed."},
      {RewardedAdnetwork::FacebookRewardedVideo, CreativeAction::DestroyActivity,
       "Rewarded activity destroyed without being closed first."},
  };
  for (const auto& c : cases) {
    // The trace packs two enum values into one number: network value 1 with action value 2 would
    // read 12.
    SCOPED_TRACE(static_cast<int>(c.network) * 10 + static_cast<int>(c.action));
    AdsWorld w(WithPollers(1, 0));
    w.RunUntilAllLoaded();
    w.engine().store().SetInt("Total_Score", 10);
    w.ads().ShowRewardedVideoAd(c.network);
    ASSERT_TRUE(w.Showing());
    w.Run(2.0);
    ASSERT_EQ(w.sandbox().Act(c.action), CreativeResult::Done);
    w.Run(0.1);
    // The balance stays at the 10 it was set to; a grant would have made it 60. The poller's count
    // covers the other route, a raised AdMob flag.
    EXPECT_EQ(w.engine().store().GetInt("Total_Score"), 10);
    EXPECT_EQ(RewardPoller::grants, 0);
    if (c.log) {
      EXPECT_TRUE(AdsWorld::Logged(c.log)) << c.log;
    }
    // The networks recover differently: Facebook asks for the next video in its close handling,
    // while Unity Ads is left not ready until a later tick.
    if (c.network == RewardedAdnetwork::FacebookRewardedVideo) {
      EXPECT_TRUE(w.ads().isFbRewardedLoading) << "a new video starts loading at once";
    }
    if (c.network == RewardedAdnetwork::UnityRewardedVideo) {
      EXPECT_FALSE(w.ads().isUnityRewardedReady);
      EXPECT_TRUE(w.RunUntil([&] { return w.ads().IsUnityRewardedVideoLoaded(); }, 3.5)) << "reloaded at the next tick";
    }
  }
}

TEST(AdsRewarded, EachRewardKindReachesItsScreenOnlyWhereThatScreenIsAlive) {
  struct Case {
    RewardAdType type;
    bool inGameScene;
    int coins, skips, watches;
  };
  // The menu poller registers only an info panel, so a skip or an ad removal earned there finds no
  // screen and changes none of the counters. The last three kinds leave the counters at zero even
  // in the game scene.
  const Case cases[] = {
      {RewardAdType::FixedCoins, false, 50, 0, 0}, {RewardAdType::SkipLevel, false, 0, 0, 0},
      {RewardAdType::RemoveAds, false, 0, 0, 0},   {RewardAdType::SkipLevel, true, 0, 1, 0},
      {RewardAdType::RemoveAds, true, 0, 0, 1},    {RewardAdType::DoubleCoins, true, 0, 0, 0},
      {RewardAdType::UnlockGun, true, 0, 0, 0},    {RewardAdType::Revive, true, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ToString(c.type)) + (c.inGameScene ? " in the game scene" : " in the menu"));
    AdsWorld w(WithPollers(1, 1));
    // The change of scene takes effect in the frames that follow, so by the end of the 0.1 s the
    // poller at work is the game scene's.
    if (c.inGameScene) w.engine().scenes().LoadScene("MainScene");
    w.Run(0.1);
    w.engine().store().SetInt("Total_Score", 0);
    w.ads().currentRewardAdType = c.type;
    AdsManager::giveReward = true;
    w.Run(0.05);
    EXPECT_EQ(w.engine().store().GetInt("Total_Score"), c.coins);
    EXPECT_EQ(RewardPoller::skips, c.skips);
    EXPECT_EQ(RewardPoller::removeAdsWatches, c.watches);
    EXPECT_EQ(w.ads().currentRewardAdType, c.type) << "the kind is not reset after a grant";
  }
}

TEST(AdsRewarded, TheCombinedNetworkTriesUnityThenAdmobThenTheRewardedInterstitial) {
  auto s = FastSandbox();
  // Entry 3 of kinds is the rewarded video. With it unfilled for both networks, the first two
  // choices fail and the walk reaches the rewarded interstitial, which is a separate kind and
  // still loads.
  s.network(SandboxNetwork::UnityAds).kinds[3].fill = 0.0;
  s.network(SandboxNetwork::AdMob).kinds[3].fill = 0.0;
  for (bool useRewardedInterstitial : {false, true}) {
    WorldDef def;
    def.settings = s;
    def.sceneValues = [useRewardedInterstitial](AdsManager& a) { a.useRewardedInterstitialAd = useRewardedInterstitial; };
    AdsWorld w(def);
    // A fixed run, because RunUntilAllLoaded also waits for the two rewarded videos that can never
    // load here and would fail.
    w.Run(3.5);
    ASSERT_EQ(w.ads().isRewardedInterstitialLoaded.load(), useRewardedInterstitial);
    w.ads().ShowRewardedVideoAd(RewardedAdnetwork::UnityRewardedVideoOrAdmobRewardedVideoOrRewardedInterstitial);
    EXPECT_EQ(w.Showing().has_value(), useRewardedInterstitial);
    // Without the rewarded interstitial nothing is on screen, so the steps that end a creative
    // apply to the second pass alone.
    if (!useRewardedInterstitial) continue;
    w.Run(0.05);
    EXPECT_FALSE(w.ads().rewardedInterstitialAd.load()) << "presented: the ad is dropped";
    w.sandbox().Act(CreativeAction::Complete);
    w.Run(0.05);
    // This world has no pollers, so nobody takes the flag and it can still be seen raised.
    EXPECT_TRUE(AdsManager::giveReward) << "the earned reward raises the flag for the controllers";
    w.sandbox().Act(CreativeAction::Close);
    w.Run(0.5);
    EXPECT_TRUE(w.ads().isRewardedInterstitialLoaded) << "the dismissal requests the next one at once";
  }
}

TEST(AdsRewarded, RewardedAdsStayOnDuringTheAdFreePeriod) {
  WorldDef def;
  // The stored time is 9:00 and the world's clock starts at 10:00 on the same day, one hour later,
  // when the ad-free period still counts as running.
  def.keys = {{"Year", 2026}, {"Month", 12}, {"Day", 22}, {"Hour", 9}};
  AdsWorld w(def);
  // Waits for two rewarded videos rather than for all networks, so the test does not depend on
  // whether interstitials load during the period.
  ASSERT_TRUE(w.RunUntil([&] { return w.ads().IsUnityRewardedVideoLoaded() && w.ads().IsAdmobRewardedVideoLoaded(); }));
  EXPECT_TRUE(AdsManager::isAdsRemovedByReward);
  w.ads().ShowRewardedVideoAd(RewardedAdnetwork::UnityRewardedVideo);
  EXPECT_EQ(w.Showing(), SandboxNetwork::UnityAds);
}

}  // namespace
}  // namespace marksman::testing

namespace marksman::testing {
namespace {

// The rewarded-ad buttons' walk: which network a press would show on.
TEST(AdsRewardedPriority, TheFirstReadyRewardedVideoInPriorityOrder) {
  struct Case {
    const char* priority;
    bool admob, unity, facebook;
    std::optional<RewardedAdnetwork> pick;
  };
  // The rows give three walks: "1" is AdMob, Unity, Facebook; "2" is Facebook, AdMob, Unity; "3"
  // is Unity, AdMob, Facebook. With "2" and no Facebook video, for example, AdMob is picked
  // although Unity is ready too. 0 and 4 name no walk and pick nothing.
  const Case cases[] = {
      {"1", true, true, true, RewardedAdnetwork::AdmobRewardedVideo},
      {"1", false, true, true, RewardedAdnetwork::UnityRewardedVideo},
      {"2", true, true, true, RewardedAdnetwork::FacebookRewardedVideo},
      {"2", true, true, false, RewardedAdnetwork::AdmobRewardedVideo},
      {"2", false, true, false, RewardedAdnetwork::UnityRewardedVideo},
      {"3", true, true, true, RewardedAdnetwork::UnityRewardedVideo},
      {"3", true, false, true, RewardedAdnetwork::AdmobRewardedVideo},
      {"3", false, false, true, RewardedAdnetwork::FacebookRewardedVideo},
      {"1", false, false, false, std::nullopt},
      {"0", true, true, true, std::nullopt},
      {"4", true, true, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("priority ") + c.priority + (c.admob ? " admob" : "") + (c.unity ? " unity" : "") +
                 (c.facebook ? " facebook" : ""));
    auto s = WithRemote({{"Ads_Priority", c.priority}});
    s.network(SandboxNetwork::AdMob).kinds[3].fill = c.admob ? 1.0 : 0.0;
    s.network(SandboxNetwork::UnityAds).kinds[3].fill = c.unity ? 1.0 : 0.0;
    s.network(SandboxNetwork::AudienceNetwork).kinds[3].fill = c.facebook ? 1.0 : 0.0;
    AdsWorld w({s});
    w.Run(3.5);
    // Compared before anything is shown, since showing a video uses it up and could change the
    // answer.
    EXPECT_EQ(FirstReadyRewardedNetwork(), c.pick);
    if (c.pick) {
      // The pick has to be usable as it stands: passing it on must put a creative on screen.
      w.ads().ShowRewardedVideoAd(*c.pick);
      EXPECT_TRUE(w.Showing());
    }
  }
}

TEST(AdsRewarded, EmptyRewardedUnitsAreReportedAndNeverLoad) {
  WorldDef def;
  def.sceneValues = [](AdsManager& a) {
    a.testMode = false;
    a.admobRewardedVideoId.clear();
    a.fbRewardedVideoId.clear();
    // Switched on so that the rewarded interstitial's loader runs as well and meets its empty id.
    a.useRewardedInterstitialAd = true;
    a.admobRewardedInterstitialId.clear();
  };
  AdsWorld w(def);
  w.Run(10.0);
  EXPECT_EQ(AdsWorld::Count("Admob Rewarded Video ID Cannot Be Empty..."), 1);
  EXPECT_EQ(AdsWorld::Count("Facebook Rewarded Video Id Can't Be Empty.."), 1);
  EXPECT_EQ(AdsWorld::Count("Admob Rewarded Interstitial ID Cannot Be Empty..."), 1) << "its loader cancels itself";
  // Neither loader is scheduled any more, so no later tick can repeat the message or start a load.
  EXPECT_FALSE(w.ads().IsScheduled("LoadAdmobRewardedInterstitialAd"));
  EXPECT_FALSE(w.ads().IsScheduled("LoadAndRequestAdmobRewardedVideoAd"));
  for (auto kind : {platform::SandboxAdKind::Rewarded, platform::SandboxAdKind::RewardedInterstitial}) {
    EXPECT_EQ(w.sandbox().LoadsStarted(SandboxNetwork::AdMob, kind), 0);
  }
  EXPECT_EQ(w.sandbox().LoadsStarted(SandboxNetwork::AudienceNetwork, platform::SandboxAdKind::Rewarded), 0);
  EXPECT_TRUE(w.ads().IsUnityRewardedVideoLoaded()) << "Unity Ads keeps its default unit";
}

}  // namespace
}  // namespace marksman::testing
