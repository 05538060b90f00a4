/*
 * Checks this object's distance from the origin late in each frame and, once past the threshold,
 * subtracts its horizontal position from the root objects, so everything keeps its place relative
 * to the rest.
 */
#include "platform/fpkit/world_shift.h"

#include "platform/core/engine.h"

namespace marksman::platform {

void WorldShift::ShiftWorld(const glm::vec3& offset) {
  Engine& engine = Engine::Current();
  for (Scene* scene : {&engine.scenes().ActiveScene(), &engine.keptScene()}) {
    // Children move with their root; shifting them too would move them twice.
    for (GameObject* root : scene->RootObjects()) {
      root->transform().SetPosition(root->transform().Position() - offset);
    }
  }
  lastShiftTime = Time::Now();
}

void WorldShift::OnLateFrame() {
  if (threshold <= 0.0f) return;
  const glm::vec3 p = transform().Position();
  if (glm::dot(p, p) < threshold * threshold) return;
  // Height is left out, so the ground stays at its level.
  ShiftWorld({p.x, 0.0f, p.z});
}

}  // namespace marksman::platform
