// Carries the size of a coin pack for a shop widget. Buying packs is not
// offered yet, so its one operation does nothing.
#pragma once

#include "platform/core/component.h"

namespace marksman {

class CoinSystem : public platform::Component {
 public:
  enum class Coin { Coin100 = 0, Coin200 = 1, Coin300 = 2, Coin400 = 3, Coin500 = 4 };

  /// The pack this widget stands for.
  Coin coin = Coin::Coin100;

  /// Bound to the pack's button; does nothing.
  void shoping() {}
};

}  // namespace marksman
