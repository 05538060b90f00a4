// The player's advertising choice and the remote under-age switch reach the
// request of every network's loads.
#include "ads_services/ad_consent.h"
#include "ads_services/ad_consent_dialog.h"
#include "ads_world.h"
#include "platform/ui/button.h"

namespace marksman::testing {
namespace {

using platform::SandboxNetwork;

// The per-network checks below loop over this list, so a network left out of it would go unchecked
// there.
constexpr SandboxNetwork kNetworks[] = {SandboxNetwork::AdMob, SandboxNetwork::AudienceNetwork, SandboxNetwork::UnityAds};

// Each row gets a world of its own, built from the saved choice and the remote switch, and is
// judged by the last request each network received. The two flags are independent: saved 2 with
// "false" expects non-personalised but not child-directed, while saved 1 with "true" expects the
// reverse.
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
    // With no choice the key is left out altogether, so that row tests an absent key and not a
    // stored default.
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
    // An empty optional never equals 7, so the row without a saved choice skips this check.
    if (c.saved == 7) {
      EXPECT_EQ(AdsWorld::Count("saved \"AdConsent\" is 7"), 1) << "said once, though read every frame";
    }
  }
}

// Requests already made keep the old choice; only a load started after the save may carry the new
// one.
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
    // This also shows that neither the save nor the shows of earlier passes made this network load
    // again.
    EXPECT_TRUE(w.sandbox().LastRequest(n)->nonPersonalized) << "loaded before the change";
    // Counted before the show, so the wait below ends on the reload and not on the first load:
    // from 1 it waits for 2.
    const int before = w.sandbox().LoadsStarted(n, platform::SandboxAdKind::Rewarded);
    w.ads().ShowRewardedVideoAd(show);
    // The creative has to be on screen before Skip can act on it.
    ASSERT_TRUE(w.RunUntil([&] { return w.Showing() == n; }));
    EXPECT_EQ(w.sandbox().Act(platform::CreativeAction::Skip), platform::CreativeResult::Done);
    ASSERT_TRUE(w.RunUntil([&] { return w.sandbox().LoadsStarted(n, platform::SandboxAdKind::Rewarded) > before; }));
    EXPECT_FALSE(w.sandbox().LastRequest(n)->nonPersonalized);
  }
}

// Adds up the loads started for every ad kind, so 0 means that none was begun. The cast relies on
// the kinds being numbered from 0 without gaps.
int LoadsOfAnyKind(AdsWorld& w, SandboxNetwork n) {
  int loads = 0;
  for (int k = 0; k < platform::kSandboxAdKinds; ++k) loads += w.sandbox().LoadsStarted(n, static_cast<platform::SandboxAdKind>(k));
  return loads;
}

// Each button needs a new world, because pressing it saves a choice and the next pass must start
// without one.
TEST(AdConsent, AFreshInstallIsAskedFirstAndNothingIsRequestedUntilItChooses) {
  struct Case {
    const char* button;  // the dialog's button pressed
    int saved;
    bool nonPersonalized;
  };
  const Case cases[] = {{"AdConsentPersonalisedButton", 1, false}, {"AdConsentNonPersonalisedButton", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // No key is given, so the dialog has no earlier answer to go by.
    AdsWorld w(WorldDef{.askConsent = true});
    // Long past the remote fetch and every loader's first run.
    w.Run(12.0);
    ASSERT_TRUE(AdConsentDialog::Instance.alive());
    EXPECT_TRUE(w.ads().isWaitingForConsent);
    EXPECT_TRUE(AdConsentDialog::Instance->dialogShown());
    for (SandboxNetwork n : kNetworks) {
      SCOPED_TRACE(std::string(platform::ToString(n)));
      EXPECT_FALSE(w.sandbox().LastRequest(n)) << "a request before the choice";
      EXPECT_EQ(LoadsOfAnyKind(w, n), 0);
    }
    // Waiting must not write a value, or the next run could take it for the player's answer and
    // not ask.
    EXPECT_FALSE(w.engine().store().HasKey("AdConsent"));

    // The link opens the privacy text on the card and BACK returns; still nothing is requested.
    AdConsentDialog& dialog = *AdConsentDialog::Instance;
    platform::Button* privacy = w.engine().FindObject("AdConsentPrivacyButton")->GetComponent<platform::Button>();
    privacy->onClick.Invoke();
    EXPECT_TRUE(dialog.privacyShown());
    EXPECT_EQ(w.engine().FindObject("AdConsentPersonalisedButton"), nullptr) << "the choice waits under the text";
    w.engine().FindObject("AdPrivacyBackButton")->GetComponent<platform::Button>()->onClick.Invoke();
    EXPECT_FALSE(dialog.privacyShown());
    w.Run(1.0);
    EXPECT_FALSE(w.sandbox().LastRequest(SandboxNetwork::AdMob));

    // This lookup must follow BACK, since FindObject returns null for the choice buttons while the
    // privacy text is up.
    w.engine().FindObject(c.button)->GetComponent<platform::Button>()->onClick.Invoke();
    // No frame runs between the press and this check, so the click itself has to store the choice.
    EXPECT_EQ(w.engine().store().GetInt("AdConsent"), c.saved);
    w.RunUntilAllLoaded();
    // The dialog object must outlive its closing, as the reference taken earlier is still used
    // here.
    EXPECT_FALSE(dialog.dialogShown());
    EXPECT_FALSE(w.ads().isWaitingForConsent);
    for (SandboxNetwork n : kNetworks) {
      SCOPED_TRACE(std::string(platform::ToString(n)));
      auto request = w.sandbox().LastRequest(n);
      ASSERT_TRUE(request);
      EXPECT_EQ(request->nonPersonalized, c.nonPersonalized);
    }
    // The test creative says which kind of request filled it.
    w.ads().ShowInterstitialAd(InterstitialAdnetwork::AdmobInterstitial);
    ASSERT_TRUE(w.RunUntil([&] { return w.Showing().has_value(); }));
    // Two truths are compared, so the mark must be present after the non-personalised button and
    // absent after the other.
    EXPECT_EQ(w.sandbox().Creative()->title.find("(non-personalised)") != std::string::npos, c.nonPersonalized)
        << w.sandbox().Creative()->title;
  }
}

TEST(AdConsent, AChoiceSavedOnAnEarlierRunIsNotAskedAgain) {
  // Asking is switched on here, so it is the saved key that keeps the dialog closed.
  WorldDef def{.keys = {{"AdConsent", 1}}, .askConsent = true};
  AdsWorld w(def);
  w.RunUntilAllLoaded();
  EXPECT_FALSE(AdConsentDialog::Instance->dialogShown());
  EXPECT_FALSE(w.sandbox().LastRequest(SandboxNetwork::AdMob)->nonPersonalized);
}

}  // namespace
}  // namespace marksman::testing
