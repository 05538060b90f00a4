// A prop that breaks: it takes damage, and when its hit points run out it
// bursts into debris that flies off with physics and disappears, pushing
// loose bodies nearby away. The prop itself leaves the world at once (its
// colliders are switched off) and is destroyed at the end of the frame.
//
// The debris is the `debrisTemplate` when one is set (its pieces see to their
// own removal); otherwise the prop makes `pieceCount` plain pieces that are
// destroyed after `debrisLifetime`.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/physics/physics_types.h"

namespace marksman::platform {

class WreckableProp : public Component {
 public:
  /// Hit points, > 0 while whole.
  float hitPoints = 100.0f;
  /// Spawned where the prop stood when it breaks; its rigid bodies are thrown outwards.
  std::shared_ptr<const Prefab> debrisTemplate;
  /// Plain pieces made when there is no template, 0..64.
  int pieceCount = 8;
  /// Edge of a plain piece, metres.
  float pieceSize = 0.15f;
  /// Half-extent of the space the plain pieces start in, metres.
  glm::vec3 pieceSpread{0.25f, 0.25f, 0.25f};
  /// Seconds plain pieces stay, > 0.
  float debrisLifetime = 4.0f;
  /// Speed the debris leaves at, metres per second.
  float debrisSpeed = 4.0f;
  /// Loose bodies within this many metres are pushed away, with an impulse of
  /// up to `explosionForce` newton-seconds falling off with distance.
  float explosionRadius = 3.0f;
  float explosionForce = 4.0f;
  /// Layers the blast pushes.
  LayerMask explosionMask = kAllLayers;

  /// Takes `amount` hit points; breaks the prop when they run out. A prop
  /// that has broken takes no more damage. Amounts that are not positive are ignored.
  void ApplyDamage(float amount);
  bool broken() const { return broken_; }

 private:
  void Break();

  bool broken_ = false;
};

}  // namespace marksman::platform
