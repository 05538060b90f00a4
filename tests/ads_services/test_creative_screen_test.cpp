// The drawn test creative, banners and F3 overlay, headless: the canvas lays
// out and takes presses where a finger would land, without a window.
#include "ads_services/test_creative_screen.h"
#include "ads_services/ads_overlay.h"
#include "ads_world.h"
#include "platform/ui/text.h"
#include "platform/input/input_system.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/widgets.h"
#include "platform/ui/presentation.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace marksman::testing {
namespace {

using platform::CreativeKind;
using platform::SandboxNetwork;

// Plays test advertisements, banners and the overlay on real canvases, with the UI installed but
// no renderer passed in. Def fixes the timings that the numbers in the tests rest on: an
// interstitial can be closed after 2 s, a reward is earned after 5 s, and nothing closes by
// itself. A tap goes through layout, a lookup of the control under the point, then a queued press
// and release that are processed at once. Button clicks therefore arrive within the tap, while
// changes in what is showing are checked after a short Run.
class CreativeScreenWorld : public AdsWorld {
 public:
  CreativeScreenWorld() : AdsWorld(Def()) {
    ui_ = platform::InstallRenderAndUi(engine(), nullptr).ui;
    Run(0.05);
  }
  static WorldDef Def() {
    WorldDef def;
    def.settings.creative.interstitialClosableAfter = 2.0;
    def.settings.creative.rewardedSeconds = 5.0;
    def.settings.creative.autoClose = false;
    return def;
  }
  TestCreativeScreen& screen() { return *TestCreativeScreen::Instance; }
  /// A press and release where a finger would land on the button; true when it reached it.
  bool Tap(platform::Button& button) {
    // The button's centre is known only after layout, so this has to come before ScreenCenter is
    // read.
    ui_->Layout();
    return TapAt(button.GetComponent<platform::RectTransform>()->ScreenCenter(), button);
  }
  /// A press and release at `at` (window pixels); true when `button` was the control under it.
  bool TapAt(glm::vec2 at, platform::Button& button) {
    ui_->Layout();
    // Looked up before the events are processed, since the click itself may close the creative and
    // change what lies under the point.
    bool reached = ui_->PressTargetAt(at) == &button;
    ui_->QueuePointer({platform::PointerPhase::Down, 1, at});
    ui_->QueuePointer({platform::PointerPhase::Up, 1, at});
    ui_->ProcessPointers();
    return reached;
  }
  /// A game button under every ad canvas, over the whole window, counting its clicks.
  platform::Button& GameButtonUnder(int& clicks) {
    platform::GameObject& canvas = platform::CreateCanvas("GameCanvas", 0);
    platform::Button& b = platform::CreateButton(canvas, "GameButton", {.place = {platform::Anchor::Center, {0, 0}, {8000, 8000}}, .label = ""});
    // The listener holds a reference, so the caller's counter must live as long as taps can reach
    // the button.
    b.onClick.AddListener("count", [&clicks] { ++clicks; });
    return b;
  }
  platform::UiSystem* ui_ = nullptr;
};

TEST(TestCreativeScreen, AnInterstitialClosesOnlyAfterTwoSecondsAndCoversTheGame) {
  CreativeScreenWorld w;
  w.RunUntilAllLoaded();
  ASSERT_TRUE(TestCreativeScreen::Instance.alive());
  EXPECT_FALSE(w.screen().creativeShown());
  w.ads().ShowInterstitialAd(InterstitialAdnetwork::AdmobInterstitial);
  ASSERT_EQ(w.Showing(), SandboxNetwork::AdMob);
  w.Run(0.1);
  ASSERT_TRUE(w.screen().creativeShown());
  platform::Button& close = *w.screen().closeButton();
  EXPECT_FALSE(close.IsInteractable()) << "closable only after 2 s";
  EXPECT_FALSE(w.screen().skipButton()->gameObject().activeSelf()) << "an interstitial has only its close";
  // After 0.1 s there are 1.9 s left, and the text rounds up to 2.
  EXPECT_NE(w.screen().countdownText().find("Close in 2 s"), std::string::npos) << w.screen().countdownText();
  // A press anywhere lands on the creative's backdrop, never on what the game
  // shows under it: the backdrop takes the press and does nothing with it.
  int gameClicks = 0;
  platform::Button& game = w.GameButtonUnder(gameClicks);
  w.Run(0.02);
  w.ui_->Layout();
  const glm::vec2 centre = game.GetComponent<platform::RectTransform>()->ScreenCenter();
  // The centre, a corner, and the middle of the edge far from y = 0: with a centre at y = 360 the
  // last point is 360 + 355 = 715, just inside a window 720 high.
  for (glm::vec2 at : {centre, glm::vec2{5.0f, 5.0f}, centre + glm::vec2{0.0f, centre.y - 5.0f}}) {
    EXPECT_FALSE(w.TapAt(at, game)) << "the game's button is under the creative at " << at.x << "," << at.y;
  }
  EXPECT_EQ(gameClicks, 0) << "no tap reached the game";
  // The result is ignored because only the lack of an effect matters: the advertisement must still
  // be showing afterwards.
  w.Tap(close);
  w.Run(0.05);
  EXPECT_TRUE(w.Showing()) << "the early press does nothing";

  // With the short runs before it, this takes the creative past its 2 s.
  w.Run(2.0);
  EXPECT_TRUE(close.IsInteractable());
  EXPECT_TRUE(w.Tap(close));
  w.Run(0.05);
  EXPECT_FALSE(w.Showing());
  EXPECT_FALSE(w.screen().creativeShown());
  EXPECT_TRUE(w.TapAt(centre, game)) << "with the creative gone the same tap reaches the game";
  EXPECT_EQ(gameClicks, 1);
}

TEST(TestCreativeScreen, ARewardedSkipGivesNothingAndItsCloseAfterTheCountdownGrantsOnce) {
  CreativeScreenWorld w;
  w.RunUntilAllLoaded();
  w.ads().currentRewardAdType = RewardAdType::FixedCoins;

  w.ads().ShowRewardedVideoAd(RewardedAdnetwork::AdmobRewardedVideo);
  w.Run(1.5);
  ASSERT_TRUE(w.screen().creativeShown());
  // 5 s less the 1.5 s played leaves 3.5 s, shown as 4.
  EXPECT_EQ(w.screen().countdownText(), "Reward in 4 s: +50 COINS") << "says what it gives while it plays";
  EXPECT_FALSE(w.screen().closeButton()->IsInteractable());
  ASSERT_TRUE(w.Tap(*w.screen().skipButton()));
  w.Run(0.2);
  EXPECT_FALSE(w.Showing());
  EXPECT_FALSE(AdsManager::TakePendingReward()) << "a skip earns nothing";

  // A shown advertisement is used up even when skipped, so the next show has to wait until another
  // one has loaded.
  ASSERT_TRUE(w.RunUntil([&] { return w.ads().IsAdmobRewardedVideoLoaded(); }));
  w.ads().ShowRewardedVideoAd(RewardedAdnetwork::AdmobRewardedVideo);
  w.Run(5.2);
  ASSERT_TRUE(w.screen().creativeShown());
  EXPECT_EQ(w.screen().countdownText(), "Reward earned: +50 COINS") << "nothing left to collect";
  EXPECT_TRUE(w.screen().closeButton()->IsInteractable());
  EXPECT_FALSE(w.screen().skipButton()->gameObject().activeSelf());
  ASSERT_TRUE(w.Tap(*w.screen().closeButton()));
  w.Run(0.2);
  EXPECT_FALSE(w.Showing());
  // Taking the reward also clears it, which is why the second call has to return false.
  EXPECT_TRUE(AdsManager::TakePendingReward());
  EXPECT_FALSE(AdsManager::TakePendingReward()) << "granted once";
}

TEST(TestCreativeScreen, TheOverlayTogglesWithF3AndTheScreenOutlivesASceneChange) {
  CreativeScreenWorld w;
  EXPECT_FALSE(w.screen().overlayShown());
  platform::Input().PressKey("F3");
  // The key stays down across a run so that a frame can see it pressed before the release.
  w.Run(0.02);
  platform::Input().ReleaseKey("F3");
  w.Run(0.3);
  EXPECT_TRUE(w.screen().overlayShown());
  const platform::GameObject* lines = w.engine().FindObject("Lines");
  ASSERT_NE(lines, nullptr);
  // Only the first five characters are compared, so the rest of the line may change between
  // drawing it and asking again.
  EXPECT_NE(lines->GetComponent<platform::Text>()->text().find(AdsOverlayLines().front().substr(0, 5)),
            std::string::npos);

  TestCreativeScreen* first = &w.screen();
  w.engine().scenes().LoadScene("MainScene");
  w.Run(0.1);
  w.engine().scenes().LoadScene("MainMenu");
  w.Run(0.1);
  ASSERT_TRUE(TestCreativeScreen::Instance.alive());
  EXPECT_EQ(&w.screen(), first) << "the first screen keeps drawing, the menu's copy goes";
  EXPECT_EQ(w.engine().FindAllObjects("TestAdCanvas").size(), 1u);

  // The overlay was left on before the scene changes, so one more press has to turn it off; a new
  // screen in its place would have turned it on.
  platform::Input().PressKey("F3");
  w.Run(0.02);
  platform::Input().ReleaseKey("F3");
  w.Run(0.02);
  EXPECT_FALSE(w.screen().overlayShown());
}

TEST(TestCreativeScreen, TheBannerStripFollowsTheBannersStateAtItsPositionAndSize) {
  CreativeScreenWorld w;
  ASSERT_TRUE(w.RunUntil([&] {
    auto b = w.sandbox().Banners();
    // The list may be empty until a banner exists, so that is tested before the first entry is
    // read.
    return !b.empty() && b[0].visible;
  }));
  w.Run(0.2);
  ASSERT_EQ(w.screen().bannersDrawn(), 1);
  const platform::BannerInfo banner = w.sandbox().Banners()[0];
  w.ui_->Layout();
  const platform::GameObject* strip = w.engine().FindObject("TestBanner0");
  ASSERT_NE(strip, nullptr);
  const platform::UiRect r = strip->GetComponent<platform::RectTransform>()->CanvasRect();
  EXPECT_FLOAT_EQ(r.height(), static_cast<float>(banner.height) * TestCreativeScreen::kBannerScale);
  // Compares two truths and so fits either place: a banner at the bottom must touch the canvas's
  // lower edge near y = 0, and one elsewhere must not.
  EXPECT_EQ(r.min.y < 1.0f, banner.position.find("bottom") != std::string::npos) << banner.position;

  w.ads().HideBanner();
  // The drawn strip follows the banner's state with some delay, so time has to pass before the
  // count is read.
  w.Run(0.3);
  EXPECT_EQ(w.screen().bannersDrawn(), 0) << "hidden with the banner";
  w.ads().ShowBanner();
  w.Run(0.3);
  EXPECT_EQ(w.screen().bannersDrawn(), 1);
}

}  // namespace
}  // namespace marksman::testing
