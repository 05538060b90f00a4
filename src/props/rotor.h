// A rotor blade (a windmill's sails) spinning about its local Z axis.
#pragma once

#include "platform/core/engine.h"

namespace marksman {

class rotor : public platform::Component {
 public:
  /// Relative rotor speed: 700 degrees per second per unit of power.
  float power = 1.0f;
  bool counterclockwise = false;
  bool animationActivated = true;

  void setPower(float intensity) { power = intensity; }
  float getPower() const { return power; }
  void OnFrame() override;
};

}  // namespace marksman
