#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/render/mesh.h"
#include "platform/ui/scroll_view.h"
#include "ui_fixture.h"

namespace marksman::platform::testing {
namespace {

using Sliders = UiTest;

TEST_F(Sliders, TheValueStaysInItsRangeAndListenersHearChangesOnly) {
  Slider& s = CreateSlider(*canvas_, "score_Slider", {.place = {Anchor::Center, {0, 0}, {600, 60}}, .minValue = 0.0f, .maxValue = 100.0f, .value = 0.0f});
  std::vector<float> heard;
  s.onValueChanged.AddListener("Score", [&](float v) { heard.push_back(v); });
  s.SetValue(40.0f);
  s.SetValue(40.0f);  // no change, nothing heard
  s.SetValue(250.0f);
  s.SetValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(s.value(), 100.0f);
  // The score bar's update sets the maximum first: a lower maximum clamps the value, which is heard.
  s.SetMaxValue(40.0f);
  EXPECT_EQ(s.value(), 40.0f);
  s.SetValueWithoutNotify(10.0f);
  EXPECT_EQ(heard, (std::vector<float>{40.0f, 100.0f, 40.0f}));
  EXPECT_NEAR(s.normalizedValue(), 0.25f, 1e-6f);
  s.wholeNumbers = true;
  s.SetValue(12.6f);
  EXPECT_EQ(s.value(), 13.0f);
  s.SetMinValue(40.0f);
  s.SetMaxValue(40.0f);
  EXPECT_EQ(s.normalizedValue(), 0.0f);  // an empty range does not divide by zero
}

TEST_F(Sliders, DraggingAlongTheTrackMovesTheValueFromEndToEnd) {
  // 600 wide at the centre; the handle (60 across) slides in a track inset by its radius.
  Slider& s = CreateSlider(*canvas_, "Music", {.place = {Anchor::Center, {0, 0}, {600, 60}}, .minValue = 0.0f, .maxValue = 1.0f, .value = 0.5f});
  std::vector<float> heard;
  s.onValueChanged.AddListener("Music_Update", [&](float v) { heard.push_back(v); });
  const float left = 960 - 300 + 30;
  const float right = 960 + 300 - 30;
  // Pressed on the handle (at the middle) it does not jump.
  Down({960, 540});
  Frame();
  EXPECT_NEAR(s.value(), 0.5f, 1e-4f);
  for (int i = 1; i <= 10; ++i) {
    Move({960 + (right + 100 - 960) * static_cast<float>(i) / 10.0f, 560});
    Frame();
  }
  EXPECT_EQ(s.value(), 1.0f);
  for (int i = 1; i <= 20; ++i) {
    Move({right + 100 - (right + 100 - (left - 100)) * static_cast<float>(i) / 20.0f, 520});
    Frame();
  }
  Up({left - 100, 520});
  Frame();
  EXPECT_EQ(s.value(), 0.0f);
  ASSERT_GE(heard.size(), 10u);
  EXPECT_EQ(heard.front() > 0.5f, true);
  // Pressing the track away from the handle puts the value there at once.
  Tap({left + (right - left) * 0.75f, 540});
  EXPECT_NEAR(s.value(), 0.75f, 1e-3f);
  // The fill and the handle follow the value.
  ui_->Layout();
  EXPECT_NEAR(s.fillRect->CanvasRect().width(), 600.0f * 0.75f, 0.5f);
  EXPECT_NEAR(s.handleRect->CanvasPoint({0.5f, 0.5f}).x, left + (right - left) * 0.75f, 0.5f);

  s.interactable = false;
  Tap({left, 540});
  EXPECT_NEAR(s.value(), 0.75f, 1e-3f);
}

TEST_F(Sliders, AScrollbarHandleFollowsTheFingerWithinItsTrack) {
  Scrollbar& bar = CreateScrollbar(*canvas_, "Scrollbar", {.place = {Anchor::Center, {0, 0}, {40, 600}}});
  bar.SetSize(0.25f);
  ui_->Layout();
  RectTransform& handle = *bar.handleRect;
  EXPECT_EQ(bar.value(), 1.0f);  // a vertical list starts at its top
  glm::vec2 grip = handle.CanvasPoint({0.5f, 0.5f});
  std::vector<float> heard;
  bar.onValueChanged.AddListener("Scroll", [&](float v) { heard.push_back(v); });
  Drag(grip, grip - glm::vec2(0.0f, 2000.0f));
  EXPECT_EQ(bar.value(), 0.0f);
  EXPECT_FALSE(heard.empty());
  ui_->Layout();
  // At the bottom the handle fills the lowest quarter of the sliding area.
  UiRect track = handle.transform().Parent()->gameObject().GetComponent<RectTransform>()->CanvasRect();
  EXPECT_NEAR(handle.CanvasRect().min.y, track.min.y, 0.5f);
  EXPECT_NEAR(handle.CanvasRect().height(), track.height() * 0.25f, 0.5f);
  bar.numberOfSteps = 5;
  bar.SetValue(0.6f);
  EXPECT_NEAR(bar.value(), 0.5f, 1e-6f);
}

TEST_F(Sliders, AScrollViewFollowsItsScrollbarAndKeepsItUpToDate) {
  ScrollView& view = CreateScrollView(*canvas_, "LevelScroll", {.place = {Anchor::Center, {0, 0}, {600, 400}}, .cellSize = {150, 150}});
  for (int i = 0; i < 30; ++i) CreateUiObject("Level" + std::to_string(i + 1), view.content->gameObject());
  Frame();
  Scrollbar& bar = *view.verticalScrollbar;
  EXPECT_NEAR(bar.value(), 1.0f, 1e-4f);
  EXPECT_NEAR(bar.size(), 400.0f / view.content->CanvasRect().height(), 1e-3f);
  // As the level selection does: set the bar's value, and the content moves to match.
  for (float v : {0.0f, 0.37f, 1.0f}) {
    bar.SetValue(v);
    Frame();
    EXPECT_NEAR(view.verticalNormalizedPosition(), v, 1e-3f) << v;
    EXPECT_NEAR(bar.value(), v, 1e-3f) << v;
  }
  view.SetVerticalNormalizedPosition(0.5f);
  Frame();
  EXPECT_NEAR(bar.value(), 0.5f, 1e-3f);
}

TEST_F(Sliders, ContentPulledPastItsEndSpringsBack) {
  ScrollView& view = CreateScrollView(*canvas_, "List", {.place = {Anchor::Center, {0, 0}, {600, 400}}, .cellSize = {150, 150}});
  for (int i = 0; i < 30; ++i) CreateUiObject("Cell", view.content->gameObject());
  Frame();
  const float top = view.content->CanvasRect().max.y;
  glm::vec2 at = view.viewport->CanvasPoint({0.5f, 0.5f});
  // Pull the top of the list down: it moves less than the finger, then returns.
  Down(at);
  Frame();
  for (int i = 1; i <= 10; ++i) {
    Move(at - glm::vec2(0.0f, 30.0f * static_cast<float>(i)));
    Frame();
  }
  const float pulled = top - view.content->CanvasRect().max.y;
  EXPECT_GT(pulled, 20.0f);
  EXPECT_LT(pulled, 300.0f);
  Up(at - glm::vec2(0.0f, 300.0f));
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_NEAR(view.content->CanvasRect().max.y, top, 0.5f);
  EXPECT_NEAR(view.verticalNormalizedPosition(), 1.0f, 1e-3f);
}

TEST_F(Sliders, AFillAmountIsClampedAndShapesTheBar) {
  Image& bar = CreateProgressBar(*canvas_, "Score_bar", {.place = {Anchor::BottomLeft, {0, 0}, {600, 60}}});
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float set;
    float want;
  } cases[] = {{0.5f, 0.5f}, {inf, 1.0f}, {-3.0f, 0.0f}, {std::nanf(""), 0.0f}, {1.0f / (40.0f - 30.0f), 0.1f}};
  for (const Case& c : cases) {
    bar.SetFillAmount(c.set);
    EXPECT_NEAR(bar.fillAmount(), c.want, 1e-6f) << c.set;
  }
  // Drawn, the fill covers half the bar's inner width at 0.5.
  bar.SetFillAmount(0.5f);
  OverlayDrawList list;
  ui_->BuildOverlay(list, {1280, 720});
  float maxX = 0.0f;
  bool any = false;
  const std::uint32_t fillColor = PackColor(Theme().positive);
  for (const OverlayVertex& v : list.vertices) {
    if (v.color != fillColor) continue;
    any = true;
    maxX = std::max(maxX, v.position.x);
  }
  ASSERT_TRUE(any);
  const float inset = 60.0f * 0.12f;  // the fill's margin inside the bar
  EXPECT_NEAR(maxX / kScale, inset + (600.0f - 2 * inset) * 0.5f, 0.5f);
}

TEST_F(Sliders, PlainFillsAndAPanelsFlatMiddleAreDrawnWithoutTheAtlas) {
  CreatePanel(*canvas_, "Panel", {.place = {Anchor::Center, {0, 0}, {600, 400}}, .color = Theme().panel, .shadow = false});
  OverlayDrawList list;
  ui_->BuildOverlay(list, {1280, 720});
  // Sampled corners and edges, then the solid middle: two batches, every triangle in one.
  ASSERT_EQ(list.batches.size(), 2u);
  EXPECT_EQ(list.batches[0].mode, OverlayMode::Sprite);
  EXPECT_EQ(list.batches[0].indexCount, 8u * 6u);
  EXPECT_EQ(list.batches[1].mode, OverlayMode::Solid);
  EXPECT_EQ(list.batches[1].indexCount, 6u);
  EXPECT_TRUE(list.batches[1].opaque);  // a large opaque middle: drawn without blending
  EXPECT_EQ(list.batches[0].indexCount + list.batches[1].indexCount, list.indices.size());

  Box(*canvas_, "Shade", {0, 0}, {1920, 1080}).color = glm::vec4(0.0f, 0.0f, 0.0f, 0.5f);
  Box(*canvas_, "Clear", {0, 0}, {1920, 1080}).color = glm::vec4(0.0f);  // takes pointers, draws nothing
  list.Clear();
  ui_->BuildOverlay(list, {1280, 720});
  // The translucent shade is a solid batch of its own after the opaque middle; the clear image adds nothing.
  ASSERT_EQ(list.batches.size(), 3u);
  EXPECT_EQ(list.batches[1].indexCount, 6u);
  EXPECT_EQ(list.batches[2].mode, OverlayMode::Solid);
  EXPECT_FALSE(list.batches[2].opaque);
  EXPECT_EQ(list.batches[2].indexCount, 6u);
}

}  // namespace
}  // namespace marksman::platform::testing
