/*
 * Checks which widget lies under a pointer. Each case builds a small tree on the fixture's canvas
 * and asks for the object hit at a point in canvas units; the last asks which control would take a
 * press there. Both queries read placed rectangles, so a layout pass must come between a change to
 * the tree and the question.
 */
#include <gtest/gtest.h>

#include "platform/ui/pointer_events.h"
#include "ui_fixture.h"

namespace marksman::platform::testing {
namespace {

using HitTest = UiTest;

// Lays out first so that changes since the last call count, then scales the canvas point to the
// window pixels Raycast takes. An empty string stands for no hit.
std::string HitName(UiSystem& ui, glm::vec2 ref) {
  ui.Layout();
  const UiSystem::Element* e = ui.Raycast(ref * UiTest::kScale);
  return e ? e->graphic->gameObject().name() : "";
}

TEST_F(HitTest, TheTopmostGraphicThatTakesPointersIsHit) {
  Box(*canvas_, "Under", {100, 100}, {400, 400});
  Image& over = Box(*canvas_, "Over", {200, 200}, {100, 100});
  EXPECT_EQ(HitName(*ui_, {250, 250}), "Over");
  EXPECT_EQ(HitName(*ui_, {150, 150}), "Under");
  EXPECT_EQ(HitName(*ui_, {50, 50}), "");

  over.raycastTarget = false;
  EXPECT_EQ(HitName(*ui_, {250, 250}), "Under");
}

TEST_F(HitTest, InactiveObjectsAndDisabledImagesAreNotHitButChildrenOfADisabledImageAre) {
  Box(*canvas_, "Under", {100, 100}, {400, 400});
  Image& panel = Box(*canvas_, "Panel", {100, 100}, {400, 400});
  Image& child = CreateImage(panel.gameObject(), "Child", {.place = {Anchor::BottomLeft, {0, 0}, {100, 100}}, .sprite = nullptr});
  EXPECT_EQ(HitName(*ui_, {300, 300}), "Panel");

  // Disabling the image leaves its object active, so Child, which spans 100 to 200 on both axes,
  // can still be hit.
  panel.SetEnabled(false);
  EXPECT_EQ(HitName(*ui_, {300, 300}), "Under");
  EXPECT_EQ(HitName(*ui_, {150, 150}), "Child");

  // Deactivating the object takes its children with it, though Child itself was never switched
  // off.
  panel.gameObject().SetActive(false);
  EXPECT_EQ(HitName(*ui_, {150, 150}), "Under");
  (void)child;
}

TEST_F(HitTest, LabelsLetPointersThroughUnlessAskedNotTo) {
  Box(*canvas_, "Back", {0, 0}, {600, 600});
  Text& label = CreateLabel(*canvas_, "Label", {.place = {Anchor::BottomLeft, {100, 100}, {300, 100}}, .text = "SCORE"});
  EXPECT_EQ(HitName(*ui_, {200, 150}), "Back");
  label.raycastTarget = true;
  EXPECT_EQ(HitName(*ui_, {200, 150}), "Label");
}

TEST_F(HitTest, ACanvasWithAHigherSortingOrderIsOnTopWhateverTheCreationOrder) {
  GameObject& top = CreateCanvas("Overlay", 10);
  // Ad is made before Game, so going by the boxes' creation order would put Game on top.
  Box(top, "Ad", {0, 0}, {1920, 1080});
  Box(*canvas_, "Game", {0, 0}, {1920, 1080});
  EXPECT_EQ(HitName(*ui_, {500, 500}), "Ad");
  top.SetActive(false);
  EXPECT_EQ(HitName(*ui_, {500, 500}), "Game");
}

TEST_F(HitTest, WidgetsOutsideAScrollViewsViewportAreNotHit) {
  Box(*canvas_, "Back", {0, 0}, {1920, 1080});
  GameObject& viewport = CreateUiObject("Viewport", *canvas_);
  viewport.GetComponent<RectTransform>()->Place(Anchor::BottomLeft, {100, 100}, {300, 300});
  viewport.AddComponent<RectMask>();
  // Placed relative to the viewport, this box spans 100 to 700 on the canvas, while the mask ends
  // at 400.
  Box(viewport, "Inside", {0, 0}, {600, 600});
  EXPECT_EQ(HitName(*ui_, {200, 200}), "Inside");
  // The cell reaches past the viewport, but what is past it is not there to touch.
  EXPECT_EQ(HitName(*ui_, {500, 500}), "Back");
}

TEST_F(HitTest, APressGoesToTheFirstControlFromTheTouchedObjectUpwards) {
  Button& button = CreateButton(*canvas_, "PlayButton", {.place = {Anchor::Center, {0, 0}, {300, 120}}, .label = "PLAY"});
  ui_->Layout();
  // The label does not take pointers; the press reaches the button under it.
  EXPECT_EQ(ui_->PressTargetAt(Px({960, 540})), &button);
  Image& icon = CreateImage(button.gameObject(), "Icon", {.place = {Anchor::Center, {0, 0}, {50, 50}}, .sprite = nullptr});
  ui_->Layout();
  EXPECT_EQ(ui_->PressTargetAt(Px({960, 540})), &button);
  // Until now the search climbed past the icon to its parent; PointerEvents makes the icon a
  // control, where the climb stops.
  icon.gameObject().AddComponent<PointerEvents>();
  ui_->Layout();
  EXPECT_NE(ui_->PressTargetAt(Px({960, 540})), &button);
}

}  // namespace
}  // namespace marksman::platform::testing
