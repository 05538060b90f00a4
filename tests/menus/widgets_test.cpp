// The small widgets: the coin display, the reward-type button, the popup
// whose close button waits, and the timed image.
#include "menu_world.h"
#include "menus/display_button_timer.h"
#include "menus/in_app_popup.h"
#include "menus/set_reward_type.h"
#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

using platform::GameObject;

// The hundred coins are a gift for a player without a stored balance, not a minimum. A balance of
// 30 survives loading the menu again and is not raised back to 100.
TEST(ScoreMangMent, ANewPlayerGetsAHundredCoinsOnceAndEveryLabelShowsThem) {
  MenuWorld w;
  w.Frames(2);
  EXPECT_EQ(w.store().GetInt("Total_Score"), 100);
  EXPECT_EQ(w.TextOf("CoinText"), "100");
  EXPECT_EQ(ScoreMangMent::Instance.get(), &w.OnCanvas<ScoreMangMent>());
  // Spent coins are not given back on the next visit.
  w.store().SetInt("Total_Score", 30);
  // The value was written straight to the store, so the label catches up when a frame runs.
  w.Frames(1);
  EXPECT_EQ(w.TextOf("CoinText"), "30");
  w.engine().scenes().LoadScene("MainMenu");
  w.Frames(2);
  EXPECT_EQ(w.store().GetInt("Total_Score"), 30);
  EXPECT_TRUE(ScoreMangMent::Instance.alive()) << "the new scene's copy took over";
}

// ScoreText may hold any number of labels, including empty entries. ScoreShow must pass over the
// null one and still write 4321 to the others, both the menu's own and the one added here. It is
// called directly, with no frame in between.
TEST(ScoreMangMent, ShowsTheBalanceInEveryLabelItHolds) {
  MenuWorldDef def;
  def.ints = {{"Total_Score", 4321}};
  MenuWorld w(def);
  ScoreMangMent& coins = w.OnCanvas<ScoreMangMent>();
  GameObject& extra = platform::CreateObject("ShopCoins");
  auto& label = extra.AddComponent<platform::RichText>();
  coins.ScoreText.push_back(&extra);
  coins.ScoreText.push_back(nullptr);  // a label the scene lost
  coins.ScoreShow();
  EXPECT_EQ(label.text(), "4321");
  EXPECT_EQ(w.TextOf("CoinText"), "4321");
}

// The button carries its own currentRewardAdType and copies it to the advertising manager when
// SetCurrentRewardAdType is called. Three different types in turn show that each call replaces the
// one before.
TEST(SetRewardType, TellsTheAdvertisingManagerWhatTheNextVideoGrants) {
  MenuWorld w;
  w.Frames(1);
  SetRewardType& button = platform::CreateObject("RewardButton").AddComponent<SetRewardType>();
  for (RewardAdType type : {RewardAdType::SkipLevel, RewardAdType::RemoveAds, RewardAdType::FixedCoins}) {
    button.currentRewardAdType = type;
    button.SetCurrentRewardAdType();
    EXPECT_EQ(AdsManager::Instance->currentRewardAdType, type);
  }
}

// These widgets need no menu, so the fixture starts an empty scene. It has to be registered before
// StartWithScene(0), which picks the scene by its index.
class Widgets : public EngineTest {
 protected:
  Widgets() {
    engine.scenes().Register("Widgets", [](platform::Scene&) {});
    engine.StartWithScene(0);
  }
};

// The popup is built inactive, so its close button is wired before the first showing starts the
// wait. With the time scale at 0 only real time advances. At 60 frames a second 2.5 s is 150
// frames: after 145 the button is still hidden, and after 153 it must show.
TEST_F(Widgets, APopupShownWhilePausedRevealsItsCloseButtonAfterTwoAndAHalfRealSeconds) {
  GameObject& popup = platform::CreateObject("Popup");
  popup.SetActive(false);
  GameObject& close = platform::CreateObject("Close", &popup.transform());
  popup.AddComponent<InAppPopup>().closeButton = &close;
  platform::Time::SetScale(0.0f);
  popup.SetActive(true);
  EXPECT_FALSE(close.activeSelf());
  engine.Frames(145);  // 2.42 s
  EXPECT_FALSE(close.activeSelf());
  engine.Frames(8);
  EXPECT_TRUE(close.activeSelf());
}

// Hiding the popup must cancel the running wait. By the check after the second 120 frames, 240
// have passed since the first showing, so a surviving wait would already have revealed the button.
// Another 35 make 155 since reopening, just over 2.5 s.
TEST_F(Widgets, ReopeningAPopupEarlyRestartsTheWait) {
  GameObject& popup = platform::CreateObject("Popup");
  popup.SetActive(false);
  GameObject& close = platform::CreateObject("Close", &popup.transform());
  popup.AddComponent<InAppPopup>().closeButton = &close;
  popup.SetActive(true);
  engine.Frames(120);  // 2 s
  popup.SetActive(false);
  popup.SetActive(true);
  engine.Frames(120);  // 2 s after reopening, 4 s after the first showing
  EXPECT_FALSE(close.activeSelf());
  engine.Frames(35);
  EXPECT_TRUE(close.activeSelf());
}

// The delay counts from the frame in which startTimer is raised, not from when the object is
// shown. With two seconds and the flag raised at frame 30, the image must appear between frames
// 149 and 151, which is 120 frames later with one frame of tolerance either way.
TEST_F(Widgets, TheTimedImageWaitsForItsStartFlagThenItsDelay) {
  struct Case {
    const char* name;
    int time;
    int raiseAtFrame;  // -1: never raised
    int shownByFrame;  // -1: never shown
  };
  const Case cases[] = {
      {"never raised", 0, -1, -1},
      {"no delay", 0, 30, 31},
      {"two seconds", 2, 30, 30 + 121},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject& o = platform::CreateObject(c.name);
    // The object stays inactive until the delay is set, so the timer is first shown with its final
    // settings.
    o.SetActive(false);
    auto& image = o.AddComponent<platform::Image>();
    auto& timer = o.AddComponent<DisplayButtonTimer>();
    timer.time = c.time;
    o.SetActive(true);
    EXPECT_FALSE(image.enabled()) << "hidden as soon as it is shown";
    int shownAt = -1;
    for (int frame = 0; frame < 400 && shownAt < 0; ++frame) {
      // A raiseAtFrame of -1 matches no frame, so that case runs through all 400 frames and
      // shownAt must stay -1.
      if (frame == c.raiseAtFrame) timer.startTimer = true;
      engine.Frame();
      if (image.enabled()) shownAt = frame;
    }
    if (c.shownByFrame < 0) {
      EXPECT_EQ(shownAt, -1);
    } else {
      EXPECT_GE(shownAt, c.raiseAtFrame);
      EXPECT_LE(shownAt, c.shownByFrame);
    }
    if (c.time == 2) {
      EXPECT_GE(shownAt, c.raiseAtFrame + 119) << "not before its delay";
    }
  }
}

// startTimer remains raised while the object is hidden. Showing it again must still hide the image
// at once and then reveal it anew, so the earlier result is not carried over.
TEST_F(Widgets, TheTimedImageHidesAgainEachTimeItsObjectIsShown) {
  GameObject& o = platform::CreateObject("Glow");
  auto& image = o.AddComponent<platform::Image>();
  auto& timer = o.AddComponent<DisplayButtonTimer>();
  timer.startTimer = true;
  engine.Frames(2);
  ASSERT_TRUE(image.enabled());
  o.SetActive(false);
  o.SetActive(true);
  EXPECT_FALSE(image.enabled());
  engine.Frames(2);
  EXPECT_TRUE(image.enabled());
}

}  // namespace
}  // namespace marksman::testing
