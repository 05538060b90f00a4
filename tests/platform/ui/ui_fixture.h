// A headless engine with the canvas service and one canvas, for widget tests.
// The screen is the default 1280x720, so one reference pixel is 2/3 of a
// window pixel; the helpers take canvas points (reference pixels). The
// widgets wear the game's skins, as in the game, since batching and the
// steady frame depend on the sliced pictures.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "assets/icons.h"
#include "platform/core/engine.h"
#include "platform/render/renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/presentation.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widget_skins.h"
#include "platform/ui/widgets.h"

namespace marksman::platform::testing {

class UiTest : public ::testing::Test {
 public:
  static constexpr float kScale = 1280.0f / 1920.0f;
  static glm::vec2 Px(glm::vec2 ref) { return ref * kScale; }

 protected:
  void SetUp() override {
    Icons::InstallWidgetSkins();
    EngineConfig config;
    engine_ = std::make_unique<Engine>(config);
    engine_->scenes().Register("UiTest", [](Scene&) {});
    presentation_ = InstallRenderAndUi(*engine_, nullptr);
    ui_ = presentation_.ui;
    engine_->StartWithScene(0);
    canvas_ = &CreateCanvas("Canvas");
  }
  void TearDown() override {
    engine_.reset();
    SetWidgetSkins(nullptr);
  }

  void Down(glm::vec2 ref, int id = kMousePointer) { ui_->QueuePointer({PointerPhase::Down, id, Px(ref)}); }
  void Move(glm::vec2 ref, int id = kMousePointer) { ui_->QueuePointer({PointerPhase::Move, id, Px(ref)}); }
  void Up(glm::vec2 ref, int id = kMousePointer) { ui_->QueuePointer({PointerPhase::Up, id, Px(ref)}); }
  void Frame() { engine_->Frame(); }
  /// A press and a release at one point, a frame apart.
  void Tap(glm::vec2 ref) {
    Down(ref);
    Frame();
    Up(ref);
    Frame();
  }
  /// A drag from `from` to `to` in `steps` moves, one per frame.
  void Drag(glm::vec2 from, glm::vec2 to, int steps = 10) {
    Down(from);
    Frame();
    for (int i = 1; i <= steps; ++i) {
      Move(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
      Frame();
    }
    Up(to);
    Frame();
  }
  /// A plain white image pinned at the canvas's bottom left.
  Image& Box(GameObject& parent, const char* name, glm::vec2 min, glm::vec2 size) {
    return CreateImage(parent, name, {.place = {Anchor::BottomLeft, min, size}, .sprite = nullptr});
  }

  std::unique_ptr<Engine> engine_;
  Presentation presentation_;
  UiSystem* ui_ = nullptr;
  GameObject* canvas_ = nullptr;
};

}  // namespace marksman::platform::testing
