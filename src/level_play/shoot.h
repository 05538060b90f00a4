// A flying bullet moved by something else (physics or an animation) that only
// reacts to what it touches: it tells a target of the hit, stops on layer 23,
// and puts the time scale back to 1 (the slow-motion bullet view ends on the
// first contact).
#pragma once

#include "platform/core/engine.h"
#include "platform/physics/collider.h"

namespace marksman {

class Shoot : public platform::Component {
 public:
  static constexpr int kStopLayer = 23;

  void OnTriggerEnter(platform::Collider& other) override;
};

}  // namespace marksman
