// A prop that spins about the world vertical axis at 100 degrees a second.
#pragma once

#include "platform/core/engine.h"

namespace marksman {

class Rotate : public platform::Component {
 public:
  void OnStart() override;
  void OnFrame() override;

 private:
  glm::vec3 angle{0.0f};  // world Euler angles in degrees
};

}  // namespace marksman
