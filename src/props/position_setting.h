// A prop that jumps to a set pose when its flag is raised.
#pragma once

#include "platform/core/engine.h"

namespace marksman {

class PositionSetting : public platform::Component {
 public:
  glm::vec3 StartPoint{0.0f};                    ///< carried; not read
  glm::quat StartRotation{1.0f, 0.0f, 0.0f, 0.0f};  ///< carried; not read
  glm::vec3 EndPoint{0.0f};
  glm::quat EndRotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool Move = false;

  void OnFrame() override;
};

}  // namespace marksman
