// Shows a product's price from the store on the BUY button it sits on
// ("BUY $2.99"), as soon as the store has said it; until then the button reads
// "BUY".
#pragma once

#include <string>

#include "platform/core/component.h"

namespace marksman {

class ProductPrice : public platform::Component {
 public:
  /// The store's product id (see kShopProducts).
  std::string productId;
  /// Put before the price.
  std::string prefix = "BUY ";

  void OnFrame() override;

 private:
  std::string shown_;
};

}  // namespace marksman
