// A prop that spins about chosen local axes, in the physics step.
#pragma once

#include "platform/core/engine.h"

namespace marksman {

class Rotatr : public platform::Component {
 public:
  /// x, y and z are degrees per second about the local X, Y and Z axes; w is not read.
  glm::quat Rotation_Value{0.0f, 0.0f, 0.0f, 0.0f};
  bool x = false;
  bool y = false;
  bool z = false;
  bool infi = false;  ///< carried; not read

  void OnPhysicsStep() override;
};

}  // namespace marksman
