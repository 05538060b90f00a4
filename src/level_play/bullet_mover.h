// A flying bullet that moves itself: straight along its forward axis, gone
// after 2 s. Touching a target's trigger tells the target of the hit; an
// object on layer 23 stops it; an object on layer 22 is destroyed by it.
#pragma once

#include "platform/core/engine.h"
#include "platform/physics/collider.h"

namespace marksman {

class BulletMover : public platform::Component {
 public:
  /// Layer of what stops the bullet.
  static constexpr int kStopLayer = 23;
  /// Layer of what the bullet destroys as it flies on.
  static constexpr int kBreakLayer = 22;
  /// Seconds a bullet lives.
  static constexpr float kLifetime = 2.0f;

  /// Metres per second along the bullet's forward axis.
  float speed = 10.0f;

  void OnStart() override;
  void OnFrame() override;
  void OnTriggerEnter(platform::Collider& other) override;
};

}  // namespace marksman
