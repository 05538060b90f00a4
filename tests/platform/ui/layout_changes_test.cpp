// The canvas lays out only what changed: a steady frame places no rectangle,
// and a change places the rectangles it moves and no others.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/ui/layout_group.h"
#include "platform/ui/slider.h"
#include "ui_fixture.h"

namespace marksman::platform::testing {
namespace {

class LayoutChanges : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // A panel of two labelled boxes, and a row of three cells beside it.
    panel_ = &CreateUiObject("Panel", *canvas_);
    panel_->GetComponent<RectTransform>()->Place(Anchor::Left, {40, 0}, {600, 800});
    for (const char* name : {"Top", "Bottom"}) {
      Image& box = Box(*panel_, name, {20, name[0] == 'T' ? 420.0f : 20.0f}, {300, 300});
      boxes_.push_back(box.gameObject().GetComponent<RectTransform>());
      CreateLabel(box.gameObject(), "Label", {.place = {Anchor::Center, {0, 0}, {200, 60}}, .text = name});
    }
    row_ = &CreateUiObject("Row", *canvas_);
    row_->GetComponent<RectTransform>()->Place(Anchor::Right, {-40, 0}, {600, 200});
    group_ = &row_->AddComponent<LayoutGroup>();
    group_->SetKind(LayoutKind::Horizontal);
    group_->SetSpacing({10, 0});
    for (int i = 0; i < 3; ++i) {
      cells_.push_back(Box(*row_, "Cell", {0, 0}, {100, 100}).gameObject().GetComponent<RectTransform>());
    }
    Frame();
  }

  /// Rectangles placed by one more frame.
  std::uint64_t PlacedByAFrame() {
    const std::uint64_t before = ui_->layoutStats().placed;
    Frame();
    return ui_->layoutStats().placed - before;
  }

  GameObject* panel_ = nullptr;
  GameObject* row_ = nullptr;
  LayoutGroup* group_ = nullptr;
  std::vector<RectTransform*> boxes_;
  std::vector<RectTransform*> cells_;
};

TEST_F(LayoutChanges, ASteadyFrameLaysOutNothing) {
  const UiSystem::LayoutStats before = ui_->layoutStats();
  for (int i = 0; i < 10; ++i) Frame();
  // Pointers, the dump and the overlay lay out before they look, and find nothing to do either.
  nlohmann::json dump;
  ui_->WriteDump(dump);
  OverlayDrawList overlay;
  ui_->BuildOverlay(overlay, {1280, 720});
  Move({100, 100});
  Frame();
  EXPECT_EQ(ui_->layoutStats().walks, before.walks);
  EXPECT_EQ(ui_->layoutStats().placed, before.placed);
  EXPECT_EQ(ui_->layoutStats().compared, before.compared) << "nothing was written, so no widget is looked at";
  EXPECT_EQ(dump["texts"]["Label"], "Top");
}

TEST_F(LayoutChanges, AChangePlacesWhatItMovesAndNothingElse) {
  RectTransform& top = *boxes_[0];
  RectTransform& panel = *panel_->GetComponent<RectTransform>();
  struct Case {
    const char* what;
    std::function<void()> change;
    std::uint64_t placed;  // rectangles placed by the frame after it
    std::uint64_t walks = 1;
  };
  const Case cases[] = {
      {"a box moves: it and its label", [&] { top.SetAnchoredPosition(0, top.anchoredPosition().x + 50); }, 2},
      {"a box grows: it and its label", [&] { top.SetSizeDelta({320, 320}); }, 2},
      {"a box's anchors change: it and its label", [&] { top.SetAnchors({0.1f, 0.5f}, {0.1f, 0.5f}); }, 2},
      {"a box turns: it and its label", [&] { top.transform().SetLocalEulerAngles({0, 0, 10}); }, 2},
      {"the panel moves: it and everything in it", [&] { panel.SetAnchoredPosition(1, 30); }, 5},
      {"a label is switched off: a walk for what is drawn, nothing placed", [&] { top.gameObject().Child(0)->SetActive(false); }, 0},
      {"the label is switched on again: it alone", [&] { top.gameObject().Child(0)->SetActive(true); }, 1},
      {"a label's text changes: nothing", [&] { top.GetComponentInChildren<Text>()->SetText("Changed"); }, 0, 0},
      {"a label is disabled: a walk, the label placed", [&] { top.GetComponentInChildren<Text>()->SetEnabled(false); }, 1},
      {"a cell of the row grows: the row arranges all three", [&] { cells_[1]->SetSizeDelta(0, 150); }, 4},
      {"a cell leaves the row: the row and the two left", [&] { cells_[2]->gameObject().SetActive(false); }, 3},
      {"the row's spacing changes: the row and its cells", [&] { group_->SetSpacing({30, 0}); }, 3},
      {"the row's spacing is written again as it is: nothing looked at", [&] { group_->SetSpacing({30, 0}); }, 0, 0},
      {"the row's padding changes: the row and its cells", [&] { group_->SetPadding({20, 0, 0, 0}); }, 3},
      {"the row's cells line up on its left: the row and its cells", [&] { group_->SetChildAlignment(TextAlign::MiddleLeft); }, 3},
      {"the row stacks its cells: the row and its cells", [&] { group_->SetKind(LayoutKind::Vertical); }, 3},
      {"the canvas scales differently: the whole tree but the cell that left", [&] { canvas_->GetComponent<Canvas>()->referenceResolution = {1600, 900}; }, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint64_t walks = ui_->layoutStats().walks;
    c.change();
    EXPECT_EQ(PlacedByAFrame(), c.placed);
    EXPECT_EQ(ui_->layoutStats().walks - walks, c.walks);
    EXPECT_EQ(PlacedByAFrame(), 0u) << "the frame after the change is steady again";
    EXPECT_EQ(ui_->layoutStats().walks - walks, c.walks);
  }
}

TEST_F(LayoutChanges, ANewWindowSizeOrSafeAreaPlacesEverythingInThatFrame) {
  struct Restore {
    ~Restore() {
      SetHeadlessScreenSize(kDefaultScreenSize);
      SetSafeArea({});
    }
  } restore;
  Canvas& canvas = *canvas_->GetComponent<Canvas>();
  RectTransform& panel = *panel_->GetComponent<RectTransform>();
  SetHeadlessScreenSize({2400, 1080});
  EXPECT_EQ(PlacedByAFrame(), 10u);  // the root, the panel, two boxes and labels, the row and its cells
  EXPECT_NEAR(panel.CanvasRect().min.x, 40.0f, 0.01f);
  EXPECT_NEAR(row_->GetComponent<RectTransform>()->CanvasRect().max.x, canvas.Size().x - 40.0f, 0.01f);
  EXPECT_EQ(PlacedByAFrame(), 0u);
  SetSafeArea({.left = 120});
  EXPECT_EQ(PlacedByAFrame(), 10u);
  EXPECT_NEAR(panel.CanvasRect().min.x, 40.0f + 120.0f / canvas.ScaleFactor(), 0.01f);
  EXPECT_EQ(PlacedByAFrame(), 0u);
}

TEST_F(LayoutChanges, AScriptsChangeShowsInTheFrameItWasMadeIn) {
  // Changed after this frame's layout, before its overlay is built (a late hook, the driver).
  Frame();
  OverlayDrawList before;
  ui_->BuildOverlay(before, {1280, 720});
  boxes_[0]->GetComponentInChildren<Text>()->SetText("Top and more");
  cells_[0]->gameObject().SetActive(false);
  OverlayDrawList after;
  ui_->BuildOverlay(after, {1280, 720});
  auto corners = [](const OverlayDrawList& list, OverlayMode mode) {
    return std::count_if(list.vertices.begin(), list.vertices.end(),
                         [mode](const OverlayVertex& v) { return v.mode == static_cast<std::uint8_t>(mode); });
  };
  EXPECT_GT(corners(after, OverlayMode::Text), corners(before, OverlayMode::Text));  // the longer text
  EXPECT_EQ(corners(after, OverlayMode::Solid), corners(before, OverlayMode::Solid) - 4);  // one cell fewer
  nlohmann::json dump;
  ui_->WriteDump(dump);
  EXPECT_EQ(dump["texts"]["Label"], "Top and more");
}

TEST_F(LayoutChanges, WhatIsPlacedAgainLandsWhereAFullLayoutPutsIt) {
  // The row arranges its cells from their sizes: a grown cell pushes the next one along.
  const float secondRight = cells_[1]->CanvasRect().max.x;
  cells_[1]->SetSizeDelta(0, 150);
  Frame();
  EXPECT_NEAR(cells_[1]->CanvasRect().max.x - secondRight, 25.0f, 0.01f);  // centred: half each side
  // A label follows its box when only the box changed.
  boxes_[0]->SetAnchoredPosition(0, boxes_[0]->anchoredPosition().x + 50);
  Frame();
  const RectTransform& label = *boxes_[0]->gameObject().Child(0)->GetComponent<RectTransform>();
  EXPECT_NEAR(label.CanvasRect().center().x, boxes_[0]->CanvasRect().center().x, 0.01f);
  // A fresh hierarchy (a new object) lays everything out; the result is the same.
  const UiRect before = label.CanvasRect();
  CreateUiObject("New", *canvas_);
  Frame();
  EXPECT_NEAR(label.CanvasRect().min.x, before.min.x, 0.01f);
  EXPECT_NEAR(label.CanvasRect().max.y, before.max.y, 0.01f);
}

TEST_F(LayoutChanges, APressedButtonShrinksAndGrowsBackWhileNothingElseIsWritten) {
  // The press scale is no field a script writes: the button's own fade changes it, frame by frame.
  Button& button = CreateButton(*canvas_, "Fire", {.place = {Anchor::Bottom, {0, 200}, {300, 120}}, .label = "FIRE"});
  RectTransform& rt = *button.gameObject().GetComponent<RectTransform>();
  Frame();
  EXPECT_EQ(PlacedByAFrame(), 0u);
  const float rest = rt.CanvasRect().width();
  const glm::vec2 centre = rt.CanvasRect().center();
  Down(centre);
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_LT(rt.CanvasRect().width(), rest);
  Up(centre);
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_FLOAT_EQ(rt.CanvasRect().width(), rest);
  EXPECT_EQ(PlacedByAFrame(), 0u);
}

TEST_F(LayoutChanges, ASliderValueMovesOnlyItsHandleAndFill) {
  Slider& slider = CreateSlider(*canvas_, "Music", {.place = {Anchor::Top, {0, -300}, {440, 56}}, .minValue = 0.0f, .maxValue = 1.0f, .value = 0.5f});
  Frame();
  EXPECT_EQ(PlacedByAFrame(), 0u);
  const float handleX = slider.handleRect->CanvasRect().center().x;
  slider.SetValue(1.0f);
  const std::uint64_t placed = PlacedByAFrame();
  EXPECT_GT(slider.handleRect->CanvasRect().center().x, handleX);
  EXPECT_EQ(placed, 2u);  // the handle and the fill; the slider and its background stay
}

}  // namespace
}  // namespace marksman::platform::testing
