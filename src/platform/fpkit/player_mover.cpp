/*
 * Casts one short ray down from the feet at the start and on each physics step, and turns the
 * result into `grounded` and a fall distance.
 */
#include "platform/fpkit/player_mover.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/fpkit/fpkit_layers.h"
#include "platform/physics/physics_world.h"

namespace marksman::platform {

void PlayerMover::OnStart() {
  // The player's own layer must not count as ground, or the body could stand on itself.
  groundMask &= ~LayerBit(kPlayerLayer);
  airPeakY_ = transform().Position().y;
  ProbeGround();
}

void PlayerMover::OnPhysicsStep() { ProbeGround(); }

void PlayerMover::ProbeGround() {
  PhysicsWorld* world = Engine::Current().GetService<PhysicsWorld>();
  const glm::vec3 feet = transform().Position();
  // From a little above the feet, so ground the feet sink into still counts.
  constexpr float kLift = 0.3f;
  bool onGround = false;
  if (world) {
    auto hit = world->Raycast(feet + glm::vec3(0.0f, kLift, 0.0f), -kUp, kLift + groundCheckDistance, groundMask,
                              TriggerQuery::Ignore);
    onGround = hit.has_value();
  }
  grounded = onGround;
  if (grounded) {
    fallingDistance = 0.0f;
    airPeakY_ = feet.y;
    return;
  }
  // The fall is measured from the highest point since the last contact: a peak at 3 and feet at
  // 1.5 give 1.5.
  airPeakY_ = std::max(airPeakY_, feet.y);
  fallingDistance = airPeakY_ - feet.y;
}

}  // namespace marksman::platform
