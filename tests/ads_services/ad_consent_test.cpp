// The player's advertising choice and the remote under-age switch reach the
// request of every network's loads.
#include "ads_services/ad_consent.h"
#include "ads_world.h"

namespace marksman::testing {
namespace {

using platform::SandboxNetwork;

constexpr SandboxNetwork kNetworks[] = {SandboxNetwork::AdMob, SandboxNetwork::AudienceNetwork, SandboxNetwork::UnityAds};

TEST(AdConsent, EveryNetworksLoadsCarryTheSavedChoiceAndTheUnderAgeSwitch) {
  struct Case {
    std::optional<int> saved;  // nothing: no choice saved
    const char* underAge;      // the remote "Under_Age" value
    bool nonPersonalized;
    bool childDirected;
  };
  const Case cases[] = {
      {1, "false", false, false},
      {2, "false", true, false},
      {std::nullopt, "false", true, false},  // not chosen: nothing personal is asked for
      {7, "false", true, false},             // a damaged choice counts as none
      {1, "true", false, true},
      {1, "maybe", false, true},  // an unreadable switch errs on the children's side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.saved ? std::to_string(*c.saved) : "absent") + ", Under_Age " + c.underAge);
    WorldDef def{.settings = WithRemote({{"Under_Age", c.underAge}})};
    if (c.saved) def.keys.push_back({"AdConsent", *c.saved});
    AdsWorld w(def);
    w.RunUntilAllLoaded();
    for (SandboxNetwork n : kNetworks) {
      SCOPED_TRACE(std::string(platform::ToString(n)));
      auto request = w.sandbox().LastRequest(n);
      ASSERT_TRUE(request);
      EXPECT_EQ(request->nonPersonalized, c.nonPersonalized);
      EXPECT_EQ(request->childDirected, c.childDirected);
    }
    if (c.saved == 7) {
      EXPECT_EQ(AdsWorld::Count("saved \"AdConsent\" is 7"), 1) << "said once, though read every frame";
    }
  }
}

TEST(AdConsent, AChoiceChangedInTheSettingsReachesTheNextLoadOfEveryNetwork) {
  WorldDef def;
  def.keys = {{"AdConsent", 2}};
  AdsWorld w(def);
  w.RunUntilAllLoaded();
  SaveAdConsent(AdConsent::Personalized);
  EXPECT_EQ(w.engine().store().GetInt("AdConsent"), 1);
  // Each network's rewarded video, once shown, is loaded again: that load asks personally.
  const std::pair<SandboxNetwork, RewardedAdnetwork> shows[] = {
      {SandboxNetwork::AdMob, RewardedAdnetwork::AdmobRewardedVideo},
      {SandboxNetwork::UnityAds, RewardedAdnetwork::UnityRewardedVideo},
      {SandboxNetwork::AudienceNetwork, RewardedAdnetwork::FacebookRewardedVideo}};
  for (const auto& [n, show] : shows) {
    SCOPED_TRACE(std::string(platform::ToString(n)));
    EXPECT_TRUE(w.sandbox().LastRequest(n)->nonPersonalized) << "loaded before the change";
    const int before = w.sandbox().LoadsStarted(n, platform::SandboxAdKind::Rewarded);
    w.ads().ShowRewardedVideoAd(show);
    ASSERT_TRUE(w.RunUntil([&] { return w.Showing() == n; }));
    EXPECT_EQ(w.sandbox().Act(platform::CreativeAction::Skip), platform::CreativeResult::Done);
    ASSERT_TRUE(w.RunUntil([&] { return w.sandbox().LoadsStarted(n, platform::SandboxAdKind::Rewarded) > before; }));
    EXPECT_FALSE(w.sandbox().LastRequest(n)->nonPersonalized);
  }
}

}  // namespace
}  // namespace marksman::testing
