#include "platform/fpkit/debris_burst.h"

#include "platform/core/game_object.h"
#include "platform/math/random.h"
#include "platform/physics/rigid_body.h"

namespace marksman::platform {

void ThrowDebris(GameObject& root, const glm::vec3& centre, float speed) {
  Random& random = Random::Global();
  for (RigidBody* body : root.GetComponentsInChildren<RigidBody>()) {
    glm::vec3 out = body->transform().Position() - centre;
    if (glm::dot(out, out) < 1e-6f) out = {random.Range(-1.0f, 1.0f), 0.0f, random.Range(-1.0f, 1.0f)};
    out = glm::normalize(glm::normalize(out) + glm::vec3(0.0f, 0.6f, 0.0f));
    body->SetVelocity(out * speed * random.Range(0.6f, 1.2f));
    body->SetAngularVelocity({random.Range(-8.0f, 8.0f), random.Range(-8.0f, 8.0f), random.Range(-8.0f, 8.0f)});
  }
}

void DebrisBurst::OnStart() { ThrowDebris(gameObject(), transform().Position(), speed); }

}  // namespace marksman::platform
