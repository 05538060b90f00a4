#include "ads_services/product_price.h"

#include "ads_services/purchase_manager.h"
#include "platform/core/game_object.h"
#include "platform/ui/text.h"

namespace marksman {

void ProductPrice::OnFrame() {
  // The price arrives once per run: the label only changes when it does.
  const std::string& price = PurchaseManager::Price(productId);
  if (price.empty() || price == shown_) return;
  platform::Text* label = GetComponentInChildren<platform::Text>();
  if (!label) return;
  shown_ = price;
  label->SetText(prefix + price);
}

}  // namespace marksman
