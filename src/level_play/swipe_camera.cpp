#include "level_play/swipe_camera.h"

namespace marksman {

using namespace platform;

void SwipeCamera::OnStart() {
  const glm::vec3 p = transform().Position();
  Start_Pos = {p.x, p.y};
}

void SwipeCamera::OnFrame() {
  if (!On_Drag) return;
  const glm::vec2 pointer = Engine::Current().input().PointerPosition();
  const glm::vec3 p = transform().Position();
  transform().SetPosition({pointer.x, pointer.y, p.z});
}

void SwipeCamera::Sart_Drag() { On_Drag = true; }

void SwipeCamera::End_Drag() {
  On_Drag = false;
  transform().SetPosition({Start_Pos.x, Start_Pos.y, 0.0f});
}

}  // namespace marksman
