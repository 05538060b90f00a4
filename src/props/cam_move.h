// A damped follow camera that trails its target (a moving cart).
#pragma once

#include "platform/core/engine.h"

namespace marksman {

class CamMove : public platform::Component {
 public:
  platform::Ref<platform::GameObject> target;
  float distance = 3.0f;         ///< behind (or in front of) the target, in its local units
  float height = 3.0f;           ///< above the target, in its local units
  float damping = 5.0f;          ///< position follow rate per second
  bool smoothRotation = true;
  bool followBehind = true;      ///< behind (local -Z) rather than in front (local +Z)
  float rotationDamping = 10.0f; ///< rotation follow rate per second

  void OnLateFrame() override;
};

}  // namespace marksman
