/*
 * Counts damage down to a single break, which runs in a fixed order: colliders off, debris out,
 * nearby bodies pushed, prop destroyed. Debris comes either from the template or from boxes built
 * here, and both are thrown outwards from the prop's centre. The broken flag guards the whole
 * sequence, so it runs once per prop.
 */
#include "platform/fpkit/wreckable_prop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/log.h"
#include "platform/fpkit/debris_burst.h"
#include "platform/math/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace marksman::platform {

void WreckableProp::ApplyDamage(float amount) {
  // Written as a negated comparison so that NaN is turned away too; infinity is caught by the last
  // test.
  if (broken_ || !(amount > 0.0f) || !std::isfinite(amount)) return;
  hitPoints -= amount;
  if (hitPoints > 0.0f) return;
  hitPoints = 0.0f;
  Break();
}

void WreckableProp::Break() {
  // Set first, because the object lives on until the end of the frame and can still be sent
  // damage.
  broken_ = true;
  Engine& engine = Engine::Current();
  GameObject& self = gameObject();
  const glm::vec3 centre = transform().Position();
  const glm::quat rotation = transform().Rotation();

  // Out of the world before the debris comes in, so nothing hits the whole prop again.
  for (Collider* c : self.GetComponentsInChildren<Collider>(true)) c->SetEnabled(false);

  if (debrisTemplate) {
    GameObject& debris = engine.Instantiate(*debrisTemplate, centre, rotation);
    ThrowDebris(debris, centre, debrisSpeed);
  } else {
    Random& random = Random::Global();
    const int count = std::clamp(pieceCount, 0, 64);
    for (int i = 0; i < count; ++i) {
      // Picked in the prop's own axes and rotated below, so the pieces fill the space the prop
      // took up even when it stood at an angle.
      const glm::vec3 local{random.Range(-pieceSpread.x, pieceSpread.x), random.Range(-pieceSpread.y, pieceSpread.y),
                            random.Range(-pieceSpread.z, pieceSpread.z)};
      // Made without a parent, so the pieces outlast the prop and need their own timed removal.
      GameObject& piece = engine.CreateObject(self.name() + " piece");
      piece.transform().SetPosition(centre + rotation * local);
      piece.transform().SetRotation(rotation);
      piece.SetTag("NoHitMark");
      auto& box = piece.AddComponent<BoxCollider>();
      box.SetSize(glm::vec3(pieceSize));
      auto& body = piece.AddComponent<RigidBody>();
      body.SetMass(0.2f);
      ThrowDebris(piece, centre, debrisSpeed);
      engine.Destroy(piece, debrisLifetime);
    }
  }

  if (explosionRadius > 0.0f && explosionForce > 0.0f) {
    if (PhysicsWorld* world = engine.GetService<PhysicsWorld>()) {
      std::vector<Collider*> near;
      world->OverlapSphere(centre, explosionRadius, near, explosionMask, TriggerQuery::Ignore);
      for (Collider* c : near) {
        RigidBody* body = c->attachedRigidbody();
        // Colliders without a rigid body, such as fixed scenery, cannot be pushed.
        if (!body) continue;
        glm::vec3 away = body->transform().Position() - centre;
        const float distance = glm::length(away);
        // A body right at the centre has no direction to be pushed in, and dividing by its
        // distance would give invalid numbers.
        if (distance < 1e-4f) continue;
        // Falls in a straight line from 1 at the centre to 0 at the radius: 1.5 m away with a
        // radius of 3 gives 0.5, so a force of 4 pushes with 2.
        const float falloff = 1.0f - std::min(distance / explosionRadius, 1.0f);
        body->AddForce(away / distance * explosionForce * falloff, ForceMode::Impulse);
      }
    }
  }
  Log("wreckable \"" + self.name() + "\" broke");
  engine.Destroy(self);
}

}  // namespace marksman::platform
