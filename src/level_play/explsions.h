// The explosion trigger of a wreckable prop (an object named "Destroy" that
// also carries a WreckableProp).
#pragma once

#include "platform/core/engine.h"

namespace marksman {

class Explsions : public platform::Component {
 public:
  /// Damage one blast does, in the wreckable prop's hit points.
  static constexpr float kBlastDamage = 100.0f;

  /// Applies 100 damage to this object's WreckableProp.
  void StartExplosion();
};

}  // namespace marksman
