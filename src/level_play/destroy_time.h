// Self-destruct timer for debris, effects and broken templates.
#pragma once

#include "platform/core/engine.h"

namespace marksman {

class DestroyTime : public platform::Component {
 public:
  /// Seconds of game time after start until the object is destroyed.
  float Timer = 3.0f;

  void OnStart() override;
};

}  // namespace marksman
