/*
 * Eases toward a point in the target's local space, then aims from the position just reached.
 */
#include "props/cam_move.h"

#include <algorithm>

#include "platform/math/interpolate.h"

namespace marksman {

using namespace platform;

void CamMove::OnLateFrame() {
  if (!target) return;
  const Transform& t = target->transform();
  const float dt = Time::Delta();
  glm::vec3 wanted = t.TransformPoint({0.0f, height, followBehind ? -distance : distance});
  glm::vec3 position = transform().Position();
  // The clamp prevents overshoot on long frames: at damping 5, a dt of 0.1 closes half the gap,
  // 0.2 all of it.
  position += (wanted - position) * std::clamp(dt * damping, 0.0f, 1.0f);
  transform().SetPosition(position);
  glm::quat look = LookRotation(t.Position() - position, t.Up());
  transform().SetRotation(smoothRotation ? Slerp(transform().Rotation(), look, dt * rotationDamping) : look);
}

}  // namespace marksman
