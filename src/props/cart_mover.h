// A cart that shuttles forever between two points, turning its tyres.
#pragma once

#include <vector>

#include "platform/core/engine.h"

namespace marksman {

class CartMover : public platform::Component {
 public:
  enum class PropType { Cart = 0, Bottles = 1 };

  PropType PropCatergory = PropType::Cart;
  platform::Ref<platform::GameObject> P1;  ///< one end of the track
  platform::Ref<platform::GameObject> P2;  ///< the other end
  /// Leg speed factor: a leg lasts 3 / speed seconds.
  float speed = 1.0f;
  /// Degrees a tyre turns per turning step (two steps a frame).
  float Tirespeed = 1.0f;
  /// The cart's tyres; the first four are turned.
  std::vector<platform::Ref<platform::GameObject>> tires;

  void OnStart() override;

 private:
  platform::Routine Shuttle();
  platform::Routine Leg(glm::vec3 start, glm::vec3 end, float d, bool clockwise);

  /// A scene value the cart's set-up fills in; the cart steers by its legs, so nothing reads it.
  platform::Ref<platform::GameObject> target;
};

}  // namespace marksman
