/*
 * Pushes the bullet once at start and schedules its removal after two seconds, pushed or not.
 */
#include "level_play/bullet_move.h"

#include "platform/physics/rigid_body.h"

namespace marksman {

using namespace platform;

void BulletMove::OnStart() {
  const glm::vec3 toTarget = hitpoint - transform().Position();
  RigidBody* body = GetComponent<RigidBody>();
  if (!body) {
    LogWarning("bullet \"" + gameObject().name() + "\" has no rigid body to push");
  } else if (glm::dot(toTarget, toTarget) > 1e-12f) {
    // The length check above keeps normalize from dividing by zero.
    body->AddForce(glm::normalize(toTarget) * Distance);
  }
  Engine::Current().Destroy(gameObject(), 2.0f);
}

}  // namespace marksman
