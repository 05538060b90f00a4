// Sends debris flying: every rigid body at or below an object is given an
// outward velocity from a centre and a tumble. WreckableProp throws its debris
// with it; a debris template (a broken bottle) carries a DebrisBurst on its
// root, which throws the template's pieces the moment it appears.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace marksman::platform {

class GameObject;

/// Gives each rigid body at or below `root` a velocity of about `speed` metres per
/// second away from `centre` (tipped upwards) and a random tumble.
void ThrowDebris(GameObject& root, const glm::vec3& centre, float speed);

class DebrisBurst : public Component {
 public:
  /// Metres per second the pieces leave at.
  float speed = 3.0f;

  void OnStart() override;
};

}  // namespace marksman::platform
