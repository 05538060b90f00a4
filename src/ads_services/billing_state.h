// The billing state as the driver's dump and the developer overlay (F3) show
// it: the sandbox store's connection, catalogue (prices), account (what was
// bought, pending or not, acknowledged or not) and the purchase sheet on screen.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace marksman {

/// The dump's "billing" key (main thread); {"hasStore": false} with no sandbox store.
nlohmann::json BillingStateJson();
/// A few lines for the overlay: connection, products with prices, owned purchases.
std::vector<std::string> BillingOverlayLines();

}  // namespace marksman
