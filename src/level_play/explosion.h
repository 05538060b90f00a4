// The bottle breaker: swaps a bottle for its broken template.
#pragma once

#include <memory>

#include "platform/core/engine.h"

namespace marksman {

class Explosion : public platform::Component {
 public:
  /// The broken bottle: its pieces fly and remove themselves (DestroyTime).
  std::shared_ptr<const platform::Prefab> DestroyObject;

  /// Spawns the broken bottle where this one stands, then destroys this one.
  void showBrokenBottle();
};

}  // namespace marksman
