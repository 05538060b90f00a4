// The two bars: the menu's start-up cover and the loading panel that takes
// the player into the game scene.
#include <algorithm>

#include "menu_world.h"
#include "menus/loading_next_scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/widgets.h"

namespace marksman::testing {
namespace {

TEST(MenuLoading, AtFiftyABarTheCoverLiftsAfterTwoSecondsOntoTheMainScreenAlone) {
  MenuWorld w;
  MenuLoading& loading = w.OnCanvas<MenuLoading>();
  ASSERT_FLOAT_EQ(loading.Loading_Speed, 50.0f);
  w.Run(1.9);
  EXPECT_TRUE(w.Active("Loading_Panel"));
  EXPECT_NEAR(loading.Loading_Slider->value(), 95.0f, 1.0f);
  w.Run(0.15);
  EXPECT_FALSE(w.Active("Loading_Panel"));
  EXPECT_EQ(w.ActivePanels(), std::vector<int>{0});
  EXPECT_FALSE(loading.enabled()) << "its work ends with the bar";
  EXPECT_FLOAT_EQ(loading.Loading_Slider->value(), 100.0f);
}

TEST(MenuLoading, ReturningFromAPausedGameStillFillsTheBar) {
  MenuWorld w;
  w.RunUntilMainScreen();
  w.engine().scenes().LoadScene("MainScene");
  w.Frames(2);
  platform::Time::SetScale(0.0f);  // the pause screen's
  w.engine().scenes().LoadScene("MainMenu");
  w.Frames(1);
  ASSERT_EQ(w.engine().scenes().ActiveName(), "MainMenu");
  w.Run(2.2);
  EXPECT_FLOAT_EQ(platform::Time::Scale(), 1.0f);
  EXPECT_FALSE(w.Active("Loading_Panel"));
  EXPECT_EQ(w.ActivePanels(), std::vector<int>{0});
}

TEST(MenuLoading, ASlowedGameSceneIsBroughtBackToFullSpeed) {
  MenuWorldDef def;
  def.beforeStart = [] { platform::Time::SetScale(0.3f); };
  MenuWorld w(def);
  w.Run(2.1);
  EXPECT_FLOAT_EQ(platform::Time::Scale(), 1.0f);
  EXPECT_FALSE(w.Active("Loading_Panel"));
}

// The bar never shows more than 90 before the game scene takes over; the
// same component serves the game scene's own loading panel.
TEST(LoadingNextScene, TheBarStopsAtNinetyAndTheGameSceneTakesOver) {
  MenuWorldDef def;
  int gameScenes = 0;
  def.gameScene = [&gameScenes](platform::Scene&) { ++gameScenes; };
  MenuWorld w(def);
  w.RunUntilMainScreen();
  ASSERT_TRUE(w.Click("PlayButton"));
  ASSERT_TRUE(w.Click("NotUnlockAllButton"));
  w.Frames(1);
  platform::Slider& bar = *w.Get("LoadingPanel").GetComponent<LoadingNextScene>()->LoadingBar;
  ASSERT_TRUE(w.Click("Level1"));
  float highest = 0.0f;
  int frames = 0;
  while (w.engine().scenes().ActiveName() == "MainMenu" && frames < 600) {
    highest = std::max(highest, bar.value());
    w.Frames(1);
    ++frames;
  }
  EXPECT_EQ(w.engine().scenes().ActiveName(), "MainScene");
  EXPECT_EQ(gameScenes, 1);
  EXPECT_LE(highest, 90.0f);
  EXPECT_GT(highest, 80.0f) << "the bar shows the load's progress";
  EXPECT_TRUE(MenuWorld::Logged("Pro :"));
}

TEST(LoadingNextScene, StartsOnlyWhenItsPanelIsFirstShown) {
  MenuWorld w;
  w.RunUntilMainScreen();
  w.Run(1.0);
  EXPECT_EQ(w.engine().scenes().ActiveName(), "MainMenu");
  EXPECT_FALSE(MenuWorld::Logged("Pro :"));
  // The game scene's loading panel after a skipped level: the scene loads itself again.
  w.Get("LoadingPanel").SetActive(true);
  ASSERT_TRUE(w.RunUntil([&w] { return w.engine().scenes().ActiveName() == "MainScene"; }));
}

}  // namespace
}  // namespace marksman::testing
