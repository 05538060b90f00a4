/*
 * Checks the rectangles that layout computes, from the canvas scale through anchors and nested
 * transforms to grids and rows. The tests write to a RectTransform or LayoutGroup, run Layout and
 * then read the result, since placed rectangles catch up with a change only in that pass. Expected
 * values are canvas units on a 1920 by 1080 canvas, with the origin at the bottom left and y
 * pointing up.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "platform/ui/layout_group.h"
#include "ui_fixture.h"

namespace marksman::platform::testing {
namespace {

void ExpectRect(const UiRect& r, glm::vec2 min, glm::vec2 max) {
  EXPECT_NEAR(r.min.x, min.x, 0.01f);
  EXPECT_NEAR(r.min.y, min.y, 0.01f);
  EXPECT_NEAR(r.max.x, max.x, 0.01f);
  EXPECT_NEAR(r.max.y, max.y, 0.01f);
}

using Layout = UiTest;

TEST_F(Layout, CanvasScalesTheReferenceResolutionToTheWindow) {
  Canvas& canvas = *canvas_->GetComponent<Canvas>();
  // The window is two thirds of the reference on both axes, so the canvas keeps exactly its
  // reference size.
  EXPECT_NEAR(canvas.ScaleFactor(), 2.0f / 3.0f, 1e-5f);
  EXPECT_NEAR(canvas.Size().x, 1920.0f, 0.01f);
  EXPECT_NEAR(canvas.Size().y, 1080.0f, 0.01f);
  // A taller phone screen: half-way between matching width and height, in log scale.
  EXPECT_NEAR(canvas.ScaleFactorFor({2400.0f, 1080.0f}), std::sqrt(1.25f), 1e-4f);
  // Matching height alone drops the width ratio 2400 / 1920 = 1.25 and leaves 1080 / 1080 = 1.
  canvas.matchWidthOrHeight = 1.0f;
  EXPECT_NEAR(canvas.ScaleFactorFor({2400.0f, 1080.0f}), 1.0f, 1e-5f);
}

// Inputs and the expected corners. The size is the anchors' span of the parent plus sizeDelta, and
// position is the offset of the pivot from its point within that span.
struct PlaceCase {
  const char* what;
  glm::vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
  glm::vec2 min, max;
};

TEST_F(Layout, AnchorsPivotSizeAndOffsetPlaceTheRectangle) {
  // In the margins case the span is the whole canvas, so the size is 1880 by 1020. The pivot lands
  // at (960 - 10, 540 - 10) = (950, 530), and half the size either way gives (10, 20) to (1890,
  // 1040).
  const PlaceCase cases[] = {
      {"pinned at the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {200, 100}, {960, 540}, {1160, 640}},
      {"pinned top right, pivot there", {1, 1}, {1, 1}, {1, 1}, {-40, -36}, {110, 110}, {1770, 934}, {1880, 1044}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-10, -10}, {-40, -60}, {10, 20}, {1890, 1040}},
      {"stretched along the bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {-100, 80}, {50, 20}, {1870, 100}},
      {"pivot at the bottom left", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {300, 200}, {960, 540}, {1260, 740}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& o = CreateUiObject(c.what, *canvas_);
    auto& rt = *o.GetComponent<RectTransform>();
    rt.SetAnchorMin(c.anchorMin);
    rt.SetAnchorMax(c.anchorMax);
    rt.SetPivot(c.pivot);
    rt.SetAnchoredPosition(c.position);
    rt.SetSizeDelta(c.sizeDelta);
    ui_->Layout();
    ExpectRect(rt.CanvasRect(), c.min, c.max);
  }
}

TEST_F(Layout, ChildrenFollowTheirParentsPlaceScaleAndTurn) {
  GameObject& panel = CreateUiObject("Panel", *canvas_);
  panel.GetComponent<RectTransform>()->Place(Anchor::Center, {0, 0}, {400, 300});
  GameObject& child = CreateUiObject("Half", panel);
  auto& rt = *child.GetComponent<RectTransform>();
  // The panel spans (760, 390) to (1160, 690), so its lower half ends at y = 540. The negative
  // size delta then takes 10 off each side.
  rt.SetAnchors({0, 0}, {1, 0.5f});
  rt.SetSizeDelta({-20, -20});
  ui_->Layout();
  ExpectRect(rt.CanvasRect(), {770, 400}, {1150, 530});

  // Scaling works about the panel's pivot at (960, 540): the left edge, 190 away at 770, moves to
  // 960 - 380 = 580.
  panel.transform().SetLocalScale({2.0f, 2.0f, 1.0f});
  ui_->Layout();
  ExpectRect(rt.CanvasRect(), {580, 260}, {1340, 520});

  // The scale goes back to one so that the turn is measured alone; it swaps the child's 380 by
  // 130.
  panel.transform().SetLocalScale({1.0f, 1.0f, 1.0f});
  panel.transform().SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
  ui_->Layout();
  // A quarter turn about the panel's centre puts the lower half on one side.
  UiRect r = rt.CanvasRect();
  EXPECT_NEAR(r.width(), 130.0f, 0.05f);
  EXPECT_NEAR(r.height(), 380.0f, 0.05f);
}

TEST_F(Layout, AScreenPositionPutsThePivotUnderTheFinger) {
  GameObject& panel = CreateUiObject("Panel", *canvas_);
  panel.GetComponent<RectTransform>()->Place(Anchor::BottomLeft, {100, 100}, {600, 400});
  GameObject& handle = CreateUiObject("Handle", panel);
  auto& rt = *handle.GetComponent<RectTransform>();
  rt.Place(Anchor::Center, {0, 0}, {50, 50});
  ui_->Layout();
  // The handle sits at the panel's centre, (400, 300), so the call has to turn a window position
  // into an offset within the parent.
  rt.SetScreenPosition(Px({500, 250}));
  ui_->Layout();
  EXPECT_NEAR(rt.CanvasPoint({0.5f, 0.5f}).x, 500.0f, 0.01f);
  EXPECT_NEAR(rt.CanvasPoint({0.5f, 0.5f}).y, 250.0f, 0.01f);
  EXPECT_NEAR(rt.ScreenPosition().x, Px({500, 250}).x, 0.01f);
}

TEST_F(Layout, GridPlacesActiveChildrenAndGrowsToHoldThem) {
  GameObject& content = CreateUiObject("Content", *canvas_);
  auto& crt = *content.GetComponent<RectTransform>();
  // Anchor and pivot at the top left keep the top edge at y = 1080, so the content grows
  // downwards.
  crt.SetAnchorMin({0.0f, 1.0f});
  crt.SetAnchorMax({0.0f, 1.0f});
  crt.SetPivot({0.0f, 1.0f});
  crt.SetSizeDelta({500, 10});
  LayoutGroup& grid = content.AddComponent<LayoutGroup>();
  grid.SetCellSize({100, 80});
  grid.SetSpacing({20, 10});
  grid.SetPadding({10, 10, 10, 10});
  grid.SetChildAlignment(TextAlign::UpperLeft);
  grid.SetFitContent(true);
  std::vector<RectTransform*> cells;
  for (int i = 0; i < 9; ++i) cells.push_back(CreateUiObject("Cell", content).GetComponent<RectTransform>());
  // The inactive cell keeps its slot in the vector, so indices past it run one ahead of grid
  // positions.
  cells[4]->gameObject().SetActive(false);
  ui_->Layout();
  // Four columns fit in 500 (10 + 4 * 100 + 3 * 20 + 10 = 480); eight active cells make two rows.
  EXPECT_EQ(grid.ColumnsFor(500.0f), 4);
  // Fitting the content replaces the initial height of 10 with 190.
  EXPECT_NEAR(crt.size().y, 10 + 2 * 80 + 10 + 10, 0.01f);
  ExpectRect(cells[0]->CanvasRect(), {10, 1080 - 10 - 80}, {110, 1070});
  // Columns step by 100 + 20, so the fourth starts at 10 + 3 * 120 = 370.
  ExpectRect(cells[3]->CanvasRect(), {370, 990}, {470, 1070});
  // The inactive fifth cell leaves no gap: the sixth takes the start of row two.
  ExpectRect(cells[5]->CanvasRect(), {10, 1080 - 10 - 80 - 10 - 80}, {110, 1080 - 10 - 80 - 10});
}

TEST_F(Layout, RowsKeepTheChildrensSizesAndCentreThem) {
  GameObject& row = CreateUiObject("Row", *canvas_);
  row.GetComponent<RectTransform>()->Place(Anchor::BottomLeft, {0, 0}, {300, 100});
  LayoutGroup& group = row.AddComponent<LayoutGroup>();
  group.SetKind(LayoutKind::Horizontal);
  group.SetSpacing({10, 0});
  group.SetChildAlignment(TextAlign::MiddleCenter);
  auto& a = *CreateUiObject("A", row).GetComponent<RectTransform>();
  a.SetSizeDelta({40, 60});
  auto& b = *CreateUiObject("B", row).GetComponent<RectTransform>();
  b.SetSizeDelta({60, 20});
  ui_->Layout();
  // The block is 40 + 10 + 60 = 110 wide, centred in 300.
  ExpectRect(a.CanvasRect(), {95, 20}, {135, 80});
  // The block starts at (300 - 110) / 2 = 95, which puts B at 95 + 40 + 10 = 145. Vertically each
  // child is centred on its own, so B's height of 20 starts at 40.
  ExpectRect(b.CanvasRect(), {145, 40}, {205, 60});
}

}  // namespace
}  // namespace marksman::platform::testing
