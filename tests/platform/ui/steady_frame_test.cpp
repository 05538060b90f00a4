// A steady frame of a full screen (layout, button states, scrolling, the
// overlay the renderer draws) makes no allocation. Counted with the
// sanitizers' allocation hooks, so it runs in the sanitized builds.
#include <atomic>

#include <gtest/gtest.h>

#include "assets/icons.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/scroll_view.h"
#include "ui_fixture.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MK_COUNT_ALLOCATIONS 1
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace marksman::platform::testing {
namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

#if defined(MK_COUNT_ALLOCATIONS)
void OnMalloc(const volatile void*, std::size_t) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
}
void OnFree(const volatile void*) {}
#endif

using SteadyFrame = UiTest;

TEST_F(SteadyFrame, AFullScreenAllocatesNothingFrameAfterFrame) {
#if !defined(MK_COUNT_ALLOCATIONS)
  GTEST_SKIP() << "allocations are counted through the sanitizers' hooks: run the ci build";
#else
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) > 0;
  ASSERT_TRUE(installed);
  // A menu-like screen: panels, labels, buttons, a slider, a scroll list, bars.
  GameObject& panel = CreatePanel(*canvas_, "MainPanel", {.place = {Anchor::Left, {40, 0}, {600, 800}}});
  CreateLabel(panel, "Title", {.place = {Anchor::Top, {0, -30}, {500, 70}}, .text = "MARKSMAN", .fontSize = 56, .color = Theme().text,
              .alignment = TextAlign::MiddleCenter, .bold = true});
  CreateButton(panel, "PlayButton", {.place = {Anchor::Top, {0, -150}, {400, 110}}, .label = "PLAY"});
  Slider& music = CreateSlider(panel, "Music", {.place = {Anchor::Top, {0, -300}, {440, 56}}, .minValue = 0.0f, .maxValue = 1.0f, .value = 0.5f});
  Image& bar = CreateProgressBar(panel, "Score_bar", {.place = {Anchor::Top, {0, -400}, {440, 40}}});
  CreateImage(panel, "Coin", {.place = {Anchor::Top, {0, -500}, {100, 100}}, .sprite = Icons::Coin()});
  ScrollView& list = CreateScrollView(*canvas_, "LevelScroll", {.place = {Anchor::Right, {-40, 0}, {600, 800}}, .cellSize = {150, 150}});
  for (int i = 0; i < 40; ++i) {
    Button& b = CreateButton(list.content->gameObject(), "Level" + std::to_string(i + 1), {.place = {}, .label = ""});
    CreateRichLabel(b.gameObject(), "LevelNo", {.place = {Anchor::Center, {0, 0}, {140, 140}},
                    .text = std::to_string(i + 1) + "\n<size=-20>Level</size>", .fontSize = 48, .color = Theme().text, .alignment = TextAlign::MiddleCenter,
                    .bold = true});
  }
  Image& fire = Box(*canvas_, "FireButton", {1300, 100}, {180, 180});
  fire.gameObject().AddComponent<PointerEvents>();
  OverlayDrawList overlay;
  auto frame = [&] {
    Frame();
    overlay.Clear();
    ui_->BuildOverlay(overlay, {1280, 720});
  };
  // Warm up: the first frames lay text out (each level's label the first
  // time it scrolls into view), fill the caches and grow the buffers.
  const float stops[] = {0.0f, 0.5f, 1.0f};
  frame();  // positions are set against the laid-out list
  for (float stop : stops) {
    list.SetVerticalNormalizedPosition(stop);
    for (int i = 0; i < 10; ++i) frame();
  }
  // The list moving, a bar filling and a slider moving keep work going in every counted frame.
  gAllocations = 0;
  gCounting = true;
  for (int i = 0; i < 60; ++i) {
    list.SetVerticalNormalizedPosition(stops[i % 3]);
    bar.SetFillAmount(static_cast<float>(i) / 60.0f);
    music.SetValue(static_cast<float>(i % 10) / 10.0f);
    frame();
  }
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_NEAR(list.verticalNormalizedPosition(), stops[59 % 3], 1e-3f);
  EXPECT_GT(overlay.vertices.size(), 1000u);
#endif
}

}  // namespace
}  // namespace marksman::platform::testing
