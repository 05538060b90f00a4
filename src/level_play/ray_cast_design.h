// The test shooter: looks along its forward axis, and on the key F fires a
// physics bullet from its aim point at whatever it looks at.
#pragma once

#include <memory>

#include "platform/core/engine.h"

namespace marksman {

class RayCastDesign : public platform::Component {
 public:
  /// Longest look, metres.
  static constexpr float kRange = 5000.0f;

  /// Template of the bullet; its BulletMove is aimed at the looked-at point.
  std::shared_ptr<const platform::Prefab> Bullet_Object;
  /// Where the bullet is spawned.
  platform::Ref<platform::GameObject> Aim_Point;

  void OnFrame() override;
};

}  // namespace marksman
