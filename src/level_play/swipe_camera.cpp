#include "level_play/swipe_camera.h"

#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace marksman {

using namespace platform;

// The handle is a widget: its place is its pivot in window pixels. Without a
// widget's rectangle it is a plain object placed in the same pixels.

void SwipeCamera::OnStart() {
  auto* rt = GetComponent<RectTransform>();
  // Widgets have their places once the canvas has been laid out.
  if (rt && !rt->canvas()) {
    if (UiSystem* ui = UiSystem::Current()) ui->Layout();
  }
  if (rt && rt->canvas()) {
    Start_Pos = rt->ScreenPosition();
    return;
  }
  const glm::vec3 p = transform().Position();
  Start_Pos = {p.x, p.y};
}

void SwipeCamera::OnFrame() {
  if (!On_Drag) return;
  const glm::vec2 pointer = Engine::Current().input().PointerPosition();
  if (auto* rt = GetComponent<RectTransform>(); rt && rt->canvas()) {
    rt->SetScreenPosition(pointer);
    return;
  }
  transform().SetPosition({pointer.x, pointer.y, transform().Position().z});
}

void SwipeCamera::Sart_Drag() { On_Drag = true; }

void SwipeCamera::End_Drag() {
  On_Drag = false;
  if (auto* rt = GetComponent<RectTransform>(); rt && rt->canvas()) {
    rt->SetScreenPosition(Start_Pos);
    return;
  }
  transform().SetPosition({Start_Pos.x, Start_Pos.y, 0.0f});
}

}  // namespace marksman
