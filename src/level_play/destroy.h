// On an object that carries targets (a shelf): when a target below it is hit,
// its animator's bool "Destroy" is set and the carrier plays its collapse.
#pragma once

#include "platform/core/engine.h"

namespace marksman {

class Destroy : public platform::Component {
 public:
  /// Sets the bool parameter "Destroy" on this object's animator.
  void DestroyAim();
};

}  // namespace marksman
