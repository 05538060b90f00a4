// The level grid: labelling once per visit, lock states from the saved
// "Level", the scroll to the current level, and choosing a level.
#include <cmath>

#include "menu_world.h"
#include "menus/current_level_no.h"
#include "menus/loading_next_scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/widgets.h"
#include "progress/progress.h"
#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

using platform::GameObject;

bool Open(GameObject& button) { return button.GetComponent<platform::Button>()->interactable; }
// Reads the first child by position, so a tile must have its marker image as child 0.
bool Marked(GameObject& button) { return button.Child(0)->GetComponent<platform::Image>()->enabled(); }

TEST(LevelSelection, EachTileShowsItsLevelsBestStarsOnceWon) {
  MenuWorldDef def;
  def.ints = {{"Level", 3}};
  MenuWorld w(def);
  w.RunUntilMainScreen();
  progress::KeepBestStars(0, 3);
  // Level index 1 gets 1, then 2, then 1 star. The best of them, 2, has to remain, which catches
  // both a store that keeps the first result and one that keeps the last.
  progress::KeepBestStars(1, 1);
  progress::KeepBestStars(1, 2);
  progress::KeepBestStars(1, 1);  // a worse win later
  LevelManger& levels = w.OnCanvas<LevelManger>();
  levels.Level_Setting();
  // Returns -1 when the star row is missing or hidden, which keeps "never won" apart from a
  // visible row with no star lit. Otherwise it counts how many of the three images have the won
  // colour.
  auto lit = [&](int level) {
    GameObject* stars = w.LevelButton(level).Child(LevelManger::kStars);
    if (!stars || !stars->activeSelf()) return -1;
    int n = 0;
    for (int s = 0; s < 3; ++s) n += stars->Child(s)->GetComponent<platform::Image>()->color == LevelManger::kStarWon ? 1 : 0;
    return n;
  };
  EXPECT_EQ(lit(0), 3);
  EXPECT_EQ(lit(1), 2);
  EXPECT_EQ(lit(2), -1) << "never won: no stars";

  // A better win shows at the next look at the grid.
  progress::KeepBestStars(2, 1);
  // This is a second call in the same visit, so the stars have to be refreshed even though the
  // labels are not written again.
  levels.Level_Setting();
  EXPECT_EQ(lit(2), 1);
}

TEST(LevelSelection, LevelSettingLabelsOncePerVisitButRefreshesLocksEveryTime) {
  MenuWorldDef def;
  def.ints = {{"Level", 3}};
  MenuWorld w(def);
  w.RunUntilMainScreen();
  LevelManger& levels = w.OnCanvas<LevelManger>();
  levels.Level_Setting();
  EXPECT_TRUE(LevelManger::once);
  EXPECT_EQ(w.LevelButton(2).name(), "Level3");
  // The saved value is the zero-based index of the current level: with 3 saved, tile 3 is open and
  // marked, and tile 4 is still locked.
  EXPECT_TRUE(Open(w.LevelButton(3)));
  EXPECT_TRUE(Marked(w.LevelButton(3)));
  EXPECT_FALSE(Open(w.LevelButton(4)));

  // Renamed and relabelled behind the grid's back, and a level won meanwhile.
  w.LevelButton(2).SetName("Other");
  w.LevelButton(2).GetComponentInChildren<platform::RichText>(true)->SetText("x");
  w.store().SetInt("Level", 4);
  levels.Level_Setting();
  EXPECT_EQ(w.LevelButton(2).name(), "Other") << "labels are written the first time only";
  EXPECT_EQ(w.LevelButton(2).GetComponentInChildren<platform::RichText>(true)->text(), "x");
  EXPECT_TRUE(Open(w.LevelButton(4)));
  EXPECT_TRUE(Marked(w.LevelButton(4)));
  EXPECT_FALSE(Marked(w.LevelButton(3)));
  EXPECT_FALSE(Open(w.LevelButton(5)));
  // A locked tile also hides its number, the first child of its icon.
  EXPECT_FALSE(w.LevelButton(5).Child("LevelImage")->Child(0)->activeSelf());

  // The next visit of the menu labels again.
  w.engine().scenes().LoadScene("MainMenu");
  // The flag is static and outlives the scene's objects. Unless loading the menu clears it, the
  // new scene's tiles would go without their labels.
  w.Frames(2);
  EXPECT_FALSE(LevelManger::once);
}

TEST(LevelSelection, TheLabelIsTheNumberOverTheSmallerWordLevel) {
  EXPECT_EQ(LevelManger::LevelLabel(0), "1\n<size=-20>Level</size>");
  EXPECT_EQ(LevelManger::LevelLabel(99), "100\n<size=-20>Level</size>");
}

// A grid of `count` buttons of the expected shape in a bare scene.
class SmallGrid : public EngineTest {
 protected:
  // The level is saved before the scene starts, and the objects are made inside the registered
  // callback, so levels is null until StartWithScene has run it. The frame afterwards lets the new
  // components start before a test uses them.
  void Build(int count, int level) {
    engine.store().SetInt("Level", level);
    engine.scenes().Register("Grid", [this, count](platform::Scene& scene) {
      GameObject& root = scene.CreateObject("Menu");
      levels = &root.AddComponent<LevelManger>();
      GameObject& container = scene.CreateObject("Container");
      for (int i = 0; i < count; ++i) {
        GameObject& b = scene.CreateObject("Button", &container.transform());
        b.AddComponent<platform::Image>();
        b.AddComponent<platform::Button>();
        b.AddComponent<CurrentLevelNo>();
        // The marker is created before the icon because Marked looks at child 0. The icon is found
        // by name, so its place matters less.
        scene.CreateObject("Marker", &b.transform()).AddComponent<platform::Image>();
        GameObject& icon = scene.CreateObject("LevelImage", &b.transform());
        icon.AddComponent<platform::Image>();
        scene.CreateObject("Number", &icon.transform()).AddComponent<platform::RichText>();
      }
      levels->Container = &container;
      levels->LockIcon = &lock;
      levels->simple_Icon = &open;
      levels->Total_Level_No = count;
    });
    engine.StartWithScene(0);
    engine.Frame();
  }
  GameObject& Button(int i) { return *levels->Container->Child(i); }

  LevelManger* levels = nullptr;
  // The two sprites stay blank; the tests compare their addresses to tell which icon a tile was
  // given.
  platform::Sprite lock;
  platform::Sprite open;
};

TEST_F(SmallGrid, AllLevelsOpenWithFewerButtonsMarksNone) {
  Build(5, 99);
  levels->Level_Setting();
  // With 99 saved, indexes 0 to 4 all lie below the current level, so every tile is open. The
  // marker belongs to index 99, which has no tile here, so none is marked.
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(Open(Button(i)));
    EXPECT_FALSE(Marked(Button(i)));
    EXPECT_EQ(Button(i).Child("LevelImage")->GetComponent<platform::Image>()->sprite, &open);
    EXPECT_EQ(Button(i).GetComponent<CurrentLevelNo>()->levelNo, i);
  }
}

TEST_F(SmallGrid, MoreLevelsThanButtonsOrADamagedLevelKeyAreReadSafely) {
  Build(3, -7);
  // Raised after Build, which had set it to 3, so that the total no longer matches the container.
  // Level_Setting then meets both problems at once: it logs each and treats -7 as level 0, leaving
  // the first tile open and marked and the second locked.
  levels->Total_Level_No = 10;
  levels->Level_Setting();
  EXPECT_TRUE(MenuWorld::Logged("Container holds 3 buttons"));
  EXPECT_TRUE(MenuWorld::Logged("saved \"Level\" is -7"));
  EXPECT_TRUE(Open(Button(0)));
  EXPECT_TRUE(Marked(Button(0)));
  EXPECT_FALSE(Open(Button(1)));
  EXPECT_EQ(Button(1).Child("LevelImage")->GetComponent<platform::Image>()->sprite, &lock);
}

TEST(LevelSelection, ScrollTableCentresEachRowWithinTheEnds) {
  LevelSelectionMove::GridShape grid;
  grid.columns = 6;
  grid.padding = 30;
  grid.cellHeight = 180;
  grid.rowSpacing = 30;
  grid.viewHeight = 660;
  const auto table = LevelSelectionMove::ScrollTable(100, grid);
  ASSERT_EQ(table.size(), 100u);
  EXPECT_FLOAT_EQ(table[0], 1.0f) << "the first row is at the top already";
  EXPECT_FLOAT_EQ(table[5], table[0]) << "one row, one position";
  EXPECT_FLOAT_EQ(table[99], 0.0f) << "the last row is at the bottom";
  // Steps by one row of six, from the top down: 1 is the top and 0 the bottom, so the value may
  // stay level near the ends but must not rise.
  for (std::size_t i = 6; i < table.size(); i += 6) EXPECT_LE(table[i], table[i - 6]);
  // A row in the middle lands in the middle of the view.
  const float content = 2 * 30.0f + 17 * 180.0f + 16 * 30.0f;
  const float viewTop = (1.0f - table[48]) * (content - grid.viewHeight);
  const float rowCentre = 30.0f + 8 * 210.0f + 90.0f;
  EXPECT_NEAR(rowCentre - viewTop, grid.viewHeight / 2, 0.5f);

  // The view is now taller than the 3600 of content, so there is no distance to scroll and each
  // entry must stay at the top instead of coming from a negative range.
  grid.viewHeight = 10000;
  for (float v : LevelSelectionMove::ScrollTable(100, grid)) EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST(LevelSelection, OpeningTheSelectionScrollsTheCurrentLevelIntoView) {
  MenuWorldDef def;
  def.ints = {{"Level", 61}};
  MenuWorld w(def);
  w.RunUntilMainScreen();
  ASSERT_TRUE(w.Click("PlayButton"));
  LevelSelectionMove& mover = w.OnCanvas<LevelSelectionMove>();
  // The click only requests the scroll: the target comes from the table at the saved index, and
  // move stays set until later frames have carried it out.
  EXPECT_TRUE(mover.move);
  EXPECT_FLOAT_EQ(LevelSelectionMove::moveValue, mover.getvalue[61]);
  w.Frames(3);
  EXPECT_FALSE(mover.move);
  EXPECT_TRUE(MenuWorld::Logged("TrueMove Object"));
  auto& bar = *mover.scrollbar->GetComponent<platform::Scrollbar>();
  EXPECT_NEAR(bar.value(), mover.getvalue[61], 1e-3f) << "the grid has taken the position";
  // The button of level 62 is inside the scroll view's visible area.
  auto* view = w.Get("LevelScroll").GetComponent<platform::ScrollView>();
  // Both rectangles are in canvas space, so their edges compare directly whatever the scroll
  // position.
  platform::UiRect visible = view->viewport->CanvasRect();
  platform::UiRect button = w.LevelButton(61).GetComponent<platform::RectTransform>()->CanvasRect();
  EXPECT_GE(button.min.y, visible.min.y);
  EXPECT_LE(button.max.y, visible.max.y);
}

TEST(LevelSelection, AGridThatCannotScrollThereIsLetGoOfAndStaysScrollable) {
  MenuWorldDef def;
  def.ints = {{"Level", 61}};
  MenuWorld w(def);
  w.RunUntilMainScreen();
  // So tall a view holds the whole grid: its scroll view keeps the bar at the top.
  w.Get("LevelScroll").GetComponent<platform::RectTransform>()->SetSizeDelta(1, 100000.0f);
  ASSERT_TRUE(w.Click("PlayButton"));
  LevelSelectionMove& mover = w.OnCanvas<LevelSelectionMove>();
  // Far more than the 3 frames a successful scroll is given in the test above, so the mover has
  // time to give up, clear move and log that it did.
  w.Frames(40);
  EXPECT_FALSE(mover.move) << "a pending scroll would hold the bar for good";
  EXPECT_TRUE(MenuWorld::Logged("did not scroll"));
}

TEST(LevelSelection, ChoosingALevelHandsItOverAndLoadsTheGameScene) {
  MenuWorldDef def;
  def.ints = {{"Level", 2}};
  MenuWorld w(def);
  w.RunUntilMainScreen();
  ASSERT_TRUE(w.Click("PlayButton"));
  ASSERT_TRUE(w.Click("NotUnlockAllButton"));
  w.Frames(1);  // the buttons start and bind their clicks
  // With 2 saved, Level3 at index 2 is the highest open tile, and Level4 at index 3 is the first
  // locked one.
  EXPECT_FALSE(w.Click("Level4")) << "a locked level cannot be pressed";
  ASSERT_TRUE(w.Click("Level3"));
  // The game scene is handed the zero-based index, so the tile named Level3 gives 2.
  EXPECT_EQ(Manger::Level_No, 2);
  // The loading panel is not among the panels counted here, so the list is empty while that panel
  // is showing.
  EXPECT_EQ(w.ActivePanels(), std::vector<int>{});
  EXPECT_TRUE(w.Active("LoadingPanel"));
  ASSERT_TRUE(w.RunUntil([&w] { return w.engine().scenes().ActiveName() == "MainScene"; }));
}

}  // namespace
}  // namespace marksman::testing
