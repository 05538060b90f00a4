// The test shooter's bullet: pushed once towards the point it was aimed at.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/engine.h"

namespace marksman {

class BulletMove : public platform::Component {
 public:
  /// World point to fly at; set by the shooter when it spawns the bullet.
  glm::vec3 hitpoint{0.0f};
  /// Size of the push, newtons over one physics step.
  float Distance = 500.0f;

  void OnStart() override;
};

}  // namespace marksman
