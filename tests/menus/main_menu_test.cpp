// The menu controller on the real menu scene: a first start, the shop's two
// actions, the panels each button opens, the info panel's messages, rewarded
// advertisements and rewards reported by the advertising layer.
#include <algorithm>

#include "menu_world.h"
#include "platform/billing/sandbox_billing.h"
#include "platform/ui/text.h"
#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

using Panels = std::vector<int>;

// With no stored progress the first start puts 100 coins in "Total_Score" and leaves only level
// index 0 open. ActivePanels lists indices into ALL_Panel in ascending order. The clicks in these
// tests show which is which: 0 main screen, 1 level selection, 2 settings, 3 exit question, 4
// unlock-all offer, 5 remove-ads offer, 6 shop. Reordering ALL_Panel breaks the expectations
// throughout this file.
TEST(MainMenu, FirstStartGivesCoinsOpensOnlyLevelOneAndOffersUnlockAll) {
  MenuWorld w;
  EXPECT_EQ(w.ActivePanels(), Panels{}) << "the start-up cover hides every panel";
  w.RunUntilMainScreen();
  EXPECT_EQ(w.ActivePanels(), Panels{0});
  EXPECT_EQ(w.store().GetInt("Total_Score"), 100);
  EXPECT_EQ(w.TextOf("CoinText"), "100");
  EXPECT_TRUE(w.Active("RemoveAdsButton"));

  ASSERT_TRUE(w.Click("PlayButton"));
  EXPECT_EQ(w.ActivePanels(), (Panels{1, 4})) << "level selection under the unlock-all offer";
  // The grid is read two frames after the selection opens, not in the same frame as the click.
  w.Frames(2);
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE("level index " + std::to_string(i));
    platform::GameObject& b = w.LevelButton(i);
    // Only index 0 is open, so it is at once the interactable button and the one with the
    // current-level marker. The other 99 must show the lock icon and hide their number.
    const bool first = i == 0;
    EXPECT_EQ(b.GetComponent<platform::Button>()->interactable, first);
    EXPECT_EQ(b.Child(0)->GetComponent<platform::Image>()->enabled(), first) << "current-level marker";
    EXPECT_EQ(b.Child("LevelImage")->GetComponent<platform::Image>()->sprite,
              first ? w.OnCanvas<LevelManger>().simple_Icon : w.OnCanvas<LevelManger>().LockIcon);
    EXPECT_EQ(b.Child("LevelImage")->Child(0)->activeSelf(), first) << "number label";
  }
  // Button names count from one while the stored index counts from zero, so index 0 is "Level1"
  // and index 99 is "Level100".
  EXPECT_EQ(w.LevelButton(0).name(), "Level1");
  EXPECT_EQ(w.LevelButton(99).name(), "Level100");
}

// The offer depends on the parity of the stored "Level" index: 0, 2 and 98 bring up panel 4 over
// panel 1, while 1, 7 and 99 leave panel 1 alone. Index 99 means every level is open, and being
// odd it also falls on the side without an offer.
TEST(MainMenu, TheUnlockAllOfferShowsWhileTheHighestOpenLevelIndexIsEven) {
  const std::pair<int, bool> cases[] = {{0, true}, {1, false}, {2, true}, {7, false}, {98, true}, {99, false}};
  for (const auto& [level, offered] : cases) {
    SCOPED_TRACE("Level " + std::to_string(level));
    MenuWorldDef def;
    // The key goes in through the definition because MenuWorld writes these values before it
    // starts the scene. Each case gets its own world, so no progress carries over to the next.
    def.ints = {{"Level", level}};
    MenuWorld w(def);
    w.RunUntilMainScreen();
    ASSERT_TRUE(w.Click("PlayButton"));
    EXPECT_EQ(w.ActivePanels(), offered ? (Panels{1, 4}) : (Panels{1}));
  }
}

// The purchase has two stages. The click only brings up the store's sheet, and "Level" becomes 99
// once Buy has been chosen on it. The grid is already on screen by then, so the unlock has to
// refresh all hundred buttons in place.
TEST(MainMenu, UnlockAllOpensEveryLevelRelabelsTheGridAndNeverOffersAgain) {
  MenuWorld w;
  w.RunUntilMainScreen();
  ASSERT_TRUE(w.Click("PlayButton"));
  w.Frames(2);
  // Something else renamed a button since the grid was labelled: the unlock relabels.
  w.LevelButton(5).SetName("Renamed");
  ASSERT_TRUE(w.Click("UnlockAllButton"));
  // Run counts 60 frames to the second, so this is 30 frames, both for the sheet to appear and to
  // show that the click alone unlocks nothing.
  w.Run(0.5);
  EXPECT_NE(w.store().GetInt("Level"), 99) << "nothing before the store's purchase went through";
  // The sheet is asserted first because Buy has to act on an open one.
  ASSERT_TRUE(platform::SandboxStore()->Sheet());
  platform::SandboxStore()->Act(platform::PurchaseSheetAction::Buy);
  w.Run(0.5);

  EXPECT_EQ(w.store().GetInt("Level"), 99);
  EXPECT_EQ(w.ActivePanels(), Panels{1});
  EXPECT_TRUE(w.Active("infoPanel"));
  EXPECT_EQ(w.TextOf("titleText"), "ALL LEVELS UNLOCKED");
  EXPECT_EQ(w.TextOf("descriptionText"), "ALL LEVELS UNLOCKED. \nENJOY.");
  EXPECT_EQ(w.menu().iconImage->sprite, w.menu().purchaseSprite);
  // Index 5 has its name back, which shows the unlock wrote the names again instead of only
  // switching the buttons on.
  EXPECT_EQ(w.LevelButton(5).name(), "Level6");
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE("level index " + std::to_string(i));
    platform::GameObject& b = w.LevelButton(i);
    EXPECT_TRUE(b.GetComponent<platform::Button>()->interactable);
    // The marker moves from index 0 to index 99. One marker has to be off and another on, so a
    // refresh that only enabled things would fail here.
    EXPECT_EQ(b.Child(0)->GetComponent<platform::Image>()->enabled(), i == 99) << "level 100 is the highest open one";
    EXPECT_TRUE(b.Child("LevelImage")->Child(0)->activeSelf());
    EXPECT_EQ(b.GetComponentInChildren<platform::RichText>(true)->text(), LevelManger::LevelLabel(i));
  }

  ASSERT_TRUE(w.Click("InfoOkButton"));
  ASSERT_TRUE(w.Click("BackButton"));
  EXPECT_EQ(w.ActivePanels(), Panels{0});
  ASSERT_TRUE(w.Click("PlayButton"));
  EXPECT_EQ(w.ActivePanels(), Panels{1}) << "no offer once every level is open";
}

// Two worlds run one after the other on the same save folder. The first buys the removal and
// reloads the menu within its run, and the second stands for a later start of the program.
TEST(MainMenu, RemovingAdsHidesTheButtonNowAndAtEveryLaterStart) {
  // The folder is declared outside the inner block so that it outlives the first world and still
  // holds the save when the second one opens it.
  TempDir save;
  {
    MenuWorldDef def;
    def.saveDir = save.path();
    MenuWorld w(def);
    w.RunUntilMainScreen();
    ASSERT_TRUE(w.Click("RemoveAdsButton"));
    EXPECT_EQ(w.ActivePanels(), (Panels{0, 5}));
    ASSERT_TRUE(w.Click("BuyRemoveAdsButton"));
    w.Run(0.5);
    ASSERT_TRUE(platform::SandboxStore()->Sheet());
    // The sheet is open at this point but Buy has not been chosen, so the key must still read 0.
    EXPECT_EQ(w.store().GetInt("RemoveAds"), 0) << "nothing before the store's purchase went through";
    platform::SandboxStore()->Act(platform::PurchaseSheetAction::Buy);
    w.Run(0.5);
    EXPECT_EQ(w.store().GetInt("RemoveAds"), 1);
    EXPECT_TRUE(AdsManager::isAdsRemoved.load());
    EXPECT_FALSE(w.Active("RemoveAdsButton"));
    EXPECT_FALSE(w.Active("RemoveAdsPanel"));
    EXPECT_EQ(w.TextOf("titleText"), "ADS REMOVED");
    EXPECT_EQ(w.TextOf("descriptionText"), "ADS REMOVED. \nENJOY.");
    // Back to the menu within the same run.
    w.engine().scenes().LoadScene("MainMenu");
    // LoadScene is followed by one frame before the wait. RunUntilMainScreen returns as soon as it
    // finds an active "MainPanel", so without this step it could be satisfied by the screen that
    // is being left.
    w.Frames(1);
    w.RunUntilMainScreen();
    EXPECT_FALSE(w.Active("RemoveAdsButton"));
  }
  MenuWorldDef def;
  def.saveDir = save.path();
  // The first world's destructor and this constructor both reset the statics, so isAdsRemoved can
  // only be true below if the start read it back from the saved progress.
  MenuWorld later(def);
  later.RunUntilMainScreen();
  EXPECT_FALSE(later.Active("RemoveAdsButton"));
  EXPECT_TRUE(AdsManager::isAdsRemoved.load());
}

// Each row is a click path from the main screen and the exact set of panels left active at its
// end. Settings, exit question and shop lie over panel 0, which stays active, whereas the level
// selection replaces it.
TEST(MainMenu, EachButtonOpensItsPanels) {
  struct Case {
    const char* name;
    std::vector<const char*> clicks;
    Panels after;
  };
  const Case cases[] = {
      {"settings over the main screen", {"SettingButton"}, {0, 2}},
      {"settings closed", {"SettingButton", "SettingOffButton"}, {0}},
      {"exit asked", {"ExitButton"}, {0, 3}},
      {"exit declined", {"ExitButton", "ExitNoButton"}, {0}},
      {"shop", {"ShopButton"}, {0, 6}},
      {"shop closed leaves the main screen", {"ShopButton", "ShopOffButton"}, {0}},
      {"remove-ads offer declined", {"RemoveAdsButton", "NotRemoveAdsButton"}, {0}},
      {"unlock-all offer declined", {"PlayButton", "NotUnlockAllButton"}, {1}},
      {"back from the selection", {"PlayButton", "NotUnlockAllButton", "BackButton"}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world for each row keeps an open panel or a stored value from leaking into the next
    // path.
    MenuWorld w;
    w.RunUntilMainScreen();
    for (const char* name : c.clicks) {
      ASSERT_TRUE(w.Click(name)) << name;
      w.Frames(1);
    }
    EXPECT_EQ(w.ActivePanels(), c.after);
    // No path here may quit, including the two that open the exit question. Only its yes button
    // does, which the next test covers.
    EXPECT_FALSE(w.engine().device().quitRequested());
  }
}

TEST(MainMenu, ExitAsksWithAClickAndYesQuits) {
  MenuWorld w;
  w.RunUntilMainScreen();
  // The effects source sits on the first child of the audio manager's object. The music source is
  // on the object itself, as the slider test below relies on.
  platform::AudioSource& effects = *AudioManger::Instance->gameObject().Child(0)->GetComponent<platform::AudioSource>();
  ASSERT_TRUE(w.Click("ExitButton"));
  // The count runs from the start of the world, so 1 also means that nothing played a one-shot
  // before the click.
  EXPECT_EQ(effects.OneShotCount(), 1) << "the click of Exit_Function";
  EXPECT_FALSE(w.engine().device().quitRequested());
  ASSERT_TRUE(w.Click("ExitYesButton"));
  EXPECT_TRUE(w.engine().device().quitRequested());
}

// No frame is stepped between moving a slider and the checks, so the store and both audio sources
// must follow within SetValue itself. The two values differ, which makes a mix-up of music and
// sound visible.
TEST(MainMenu, SlidersStoreTheVolumesAndTheAudioSettingsFollow) {
  MenuWorld w;
  w.RunUntilMainScreen();
  ASSERT_TRUE(w.Click("SettingButton"));
  w.menu().Music->SetValue(0.25f);
  w.menu().Sound->SetValue(0.6f);
  EXPECT_FLOAT_EQ(w.store().GetFloat("Music"), 0.25f);
  EXPECT_FLOAT_EQ(w.store().GetFloat("Sound"), 0.6f);
  AudioManger& audio = *AudioManger::Instance;
  EXPECT_FLOAT_EQ(audio.GetComponent<platform::AudioSource>()->volume(), 0.25f);
  EXPECT_FLOAT_EQ(audio.gameObject().Child(0)->GetComponent<platform::AudioSource>()->volume(), 0.6f);
}

// The switch reads as on while its key is absent, and the default is not written to the store. The
// key appears with the first click, as 0 for off, and the second click writes 1.
TEST(MainMenu, TheBulletCameraSwitchIsOnUntilTurnedOffAndSavesTheChoice) {
  MenuWorld w;
  w.RunUntilMainScreen();
  ASSERT_TRUE(w.Click("SettingButton"));
  platform::GameObject* toggle = w.engine().FindObject("BulletCamToggle");
  ASSERT_NE(toggle, nullptr);
  const platform::Text* label = toggle->transform().Find("Text")->gameObject().GetComponent<platform::Text>();
  EXPECT_FALSE(w.store().HasKey("BulletCam"));
  EXPECT_EQ(label->text(), "ON") << "on by default";
  ASSERT_TRUE(w.Click("BulletCamToggle"));
  EXPECT_EQ(w.store().GetInt("BulletCam"), 0);
  EXPECT_EQ(label->text(), "OFF");
  ASSERT_TRUE(w.Click("BulletCamToggle"));
  EXPECT_EQ(w.store().GetInt("BulletCam"), 1);
  EXPECT_EQ(label->text(), "ON");
}

// Connectivity comes before the priority: the offline row has priority 1, which would otherwise
// show an AdMob video, and gets the network error instead. Online, 1 shows AdMob and 3 shows Unity
// Ads, while 0 and 4 close the popup with neither a video nor a message.
TEST(MainMenu, RewardedAdvertisementsFollowConnectivityAndThePriority) {
  struct Case {
    const char* name;
    bool offline;
    const char* priority;  // remote "Ads_Priority"
    const char* title;     // info panel, nullptr: none
    bool adShown;
  };
  const Case cases[] = {
      {"offline", true, "1", "NETWORK ERROR", false},
      {"priority 0", false, "0", nullptr, false},
      {"priority 4", false, "4", nullptr, false},
      {"priority 1", false, "1", nullptr, true},
      {"priority 3", false, "3", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuWorldDef def;
    // The remote value and the offline switch belong to the definition because they must be in
    // place before the world is built.
    def.settings.firebase.remote["Ads_Priority"] = c.priority;
    def.offline = c.offline;
    MenuWorld w(def);
    w.RunUntilMainScreen();
    // All three networks must have a video ready, so that the one shown is decided by the priority
    // and not by which happened to load first. The same wait gives the rows without a video their
    // meaning, since one was available. Offline the wait is skipped.
    if (!c.offline) {
      ASSERT_TRUE(w.RunUntil([] {
        auto& a = *AdsManager::Instance;
        return a.IsAdmobRewardedVideoLoaded() && a.IsUnityRewardedVideoLoaded() && a.IsFacebookRewardedVideoLoaded();
      })) << "the sandbox networks did not load their rewarded videos";
    }
    ASSERT_TRUE(w.Click("FreeCoinsButton"));
    w.Frames(1);
    ASSERT_TRUE(w.Active("RewardPopUp"));
    ASSERT_TRUE(w.Click("WatchAdButton"));
    EXPECT_FALSE(w.Active("RewardPopUp")) << "the popup closes whether or not an advertisement starts";
    EXPECT_EQ(w.Active("infoPanel"), c.title != nullptr);
    if (c.title) {
      EXPECT_EQ(w.TextOf("titleText"), c.title);
      EXPECT_EQ(w.TextOf("descriptionText"), "NO INTERNET CONNECTION AVAILABLE. \nPLEASE TRY LATER.");
    }
    EXPECT_EQ(w.sandbox().Creative().has_value(), c.adShown);
    if (c.adShown) {
      const auto expected = std::string(c.priority) == "1" ? platform::SandboxNetwork::AdMob
                                                           : platform::SandboxNetwork::UnityAds;
      EXPECT_EQ(w.sandbox().Creative()->network, expected);
    }
  }
}

// A fill of 0.0 for every kind on every network means no request is answered with an
// advertisement. The 120 frames of waiting therefore leave nothing ready, and ShowRewarded, called
// directly without the popup, has to explain that in the info panel.
TEST(MainMenu, NoReadyRewardedVideoSaysSo) {
  MenuWorldDef def;
  for (auto& net : def.settings.networks) {
    for (auto& kind : net.kinds) kind.fill = 0.0;
  }
  MenuWorld w(def);
  w.RunUntilMainScreen();
  w.Run(2.0);
  w.menu().ShowRewarded();
  EXPECT_TRUE(w.Active("infoPanel"));
  EXPECT_EQ(w.TextOf("titleText"), "INFO");
  EXPECT_EQ(w.TextOf("descriptionText"), "NO AD AVAILABLE RIGHT NOW. \nPLEASE TRY LATER.");
  EXPECT_EQ(w.menu().iconImage->sprite, w.menu().noAdAvailableSprite);
}

// Completing the video leads to the grant through AdsManager::giveReward, which the menu picks up
// while frames run. 100 starting coins and 50 for the video make 150.
TEST(MainMenu, AWatchedAdmobVideoGrantsFiftyCoinsOnceOnTheMenu) {
  MenuWorld w;
  w.RunUntilMainScreen();
  ASSERT_TRUE(w.RunUntil([] { return AdsManager::Instance->IsAdmobRewardedVideoLoaded(); }));
  ASSERT_TRUE(w.Click("FreeCoinsButton"));
  w.Frames(1);
  ASSERT_TRUE(w.Click("WatchAdButton"));
  ASSERT_TRUE(w.sandbox().Creative().has_value());
  ASSERT_EQ(w.sandbox().Act(platform::CreativeAction::Complete), platform::CreativeResult::Done);
  ASSERT_TRUE(w.RunUntil([&w] { return w.Active("infoPanel"); }));
  // Three more frames after the message would expose a repeated grant: if the flag stayed raised,
  // the balance would pass 150.
  w.Frames(3);
  EXPECT_EQ(w.store().GetInt("Total_Score"), 150);
  EXPECT_EQ(w.TextOf("CoinText"), "150");
  EXPECT_EQ(w.TextOf("titleText"), "CONGRATS");
  EXPECT_EQ(w.TextOf("descriptionText"), "YOU HAVE GOT 50 COINS. \nENJOY.");
  EXPECT_EQ(w.menu().iconImage->sprite, w.menu().coinsSprite);
  EXPECT_FALSE(AdsManager::giveReward.load());
}

// The flag and the type are set by hand, as if the advertising layer had reported a video from the
// game scene. The menu must consume the flag within one frame without acting on it, or the reward
// would stay pending.
TEST(MainMenu, GameSceneRewardsReportedOnTheMenuGrantNothingAndClearTheFlag) {
  for (RewardAdType type : {RewardAdType::SkipLevel, RewardAdType::RemoveAds, RewardAdType::DoubleCoins}) {
    SCOPED_TRACE(static_cast<int>(type));
    MenuWorld w;
    w.RunUntilMainScreen();
    // The level is read beforehand and compared afterwards, so the test does not depend on what a
    // new player's "Level" holds.
    const int level = w.store().GetInt("Level");
    AdsManager::Instance->currentRewardAdType = type;
    AdsManager::giveReward = true;
    w.Frames(1);
    EXPECT_FALSE(AdsManager::giveReward.load());
    EXPECT_EQ(w.store().GetInt("Total_Score"), 100);
    EXPECT_EQ(w.store().GetInt("Level"), level);
    // This passes when "WatchAds" is absent and also when it exists with a value of zero or less.
    EXPECT_FALSE(w.store().HasKey("WatchAds") && w.store().GetInt("WatchAds") > 0);
    EXPECT_FALSE(w.Active("infoPanel"));
  }
}

TEST(MainMenu, GiveRewardAddsCoinsRefreshesTheLabelsAndSaysHowMany) {
  MenuWorld w;
  w.RunUntilMainScreen();
  w.menu().GiveReward(70);
  EXPECT_EQ(w.store().GetInt("Total_Score"), 170);
  EXPECT_EQ(w.TextOf("CoinText"), "170") << "refreshed at once, not on the next frame";
  EXPECT_EQ(w.TextOf("descriptionText"), "YOU HAVE GOT 70 COINS. \nENJOY.");
  w.Click("InfoCloseButton");
  w.Frames(1);
  // Amounts of zero or below are refused. Adding -70 to 170 would bring the balance back to 100,
  // so an unchanged 170 shows that the grant was turned down.
  for (int refused : {0, -70}) {
    w.menu().GiveReward(refused);
    EXPECT_EQ(w.store().GetInt("Total_Score"), 170) << "a grant of " << refused << " takes nothing";
  }
}

// Both click paths run with "Menu_Ads" false and true, four worlds in all. A creative must be on
// show at the end exactly when the value is true.
TEST(MainMenu, SettingsDoneAndGridBackShowAnInterstitialOnlyWhenTheRemoteSwitchAllows) {
  struct Case {
    const char* name;
    std::vector<const char*> clicks;
  };
  const Case cases[] = {
      {"settings DONE", {"SettingButton", "SettingOffButton"}},
      {"level grid BACK", {"PlayButton", "NotUnlockAllButton", "BackButton"}},
  };
  for (const Case& c : cases) {
    for (const char* menuAds : {"false", "true"}) {
      SCOPED_TRACE(std::string(c.name) + ", Menu_Ads " + menuAds);
      MenuWorldDef def;
      def.settings.firebase.remote["Menu_Ads"] = menuAds;
      MenuWorld w(def);
      w.RunUntilMainScreen();
      // Both conditions matter. Before the remote values arrive the switch is not yet the one set
      // here, and without a loaded interstitial the "false" runs would pass for lack of an
      // advertisement.
      ASSERT_TRUE(w.RunUntil([] {
        auto& a = *AdsManager::Instance;
        return FirebaseManager::isVariablesFetched.load() && a.IsAdmobInterstitialLoaded();
      })) << "the sandbox did not load an interstitial";
      for (const char* name : c.clicks) {
        ASSERT_TRUE(w.Click(name)) << name;
        w.Frames(1);
      }
      EXPECT_EQ(w.sandbox().Creative().has_value(), std::string(menuAds) == "true");
    }
  }
}

// CheckInternet is called directly, and the online run shows that it stays silent when there is
// nothing to report.
TEST(MainMenu, CheckInternetComplainsOnlyWhenOffline) {
  for (bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "offline" : "online");
    MenuWorldDef def;
    def.offline = offline;
    MenuWorld w(def);
    w.RunUntilMainScreen();
    w.menu().CheckInternet();
    EXPECT_EQ(w.Active("infoPanel"), offline);
  }
}

}  // namespace
}  // namespace marksman::testing
