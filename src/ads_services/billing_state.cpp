/*
 * Presents the sandbox store's state in two forms, JSON for a dump and short text lines for a
 * display. Both functions ask for the store, deal with its absence first and then work from a
 * single State() result.
 */
#include "ads_services/billing_state.h"

#include <nlohmann/json.hpp>

#include "platform/billing/sandbox_billing.h"

namespace marksman {

using namespace platform;

nlohmann::json BillingStateJson() {
  nlohmann::json j;
  SandboxBilling* billing = SandboxStore();
  j["hasStore"] = billing != nullptr;
  // Without a store "hasStore" is the only key, so readers must test it before the others.
  if (!billing) return j;
  const SandboxBillingState s = billing->State();
  j["connected"] = s.connected;
  j["unavailable"] = s.unavailable;
  j["flowsStarted"] = s.flowsStarted;
  // Set before the loop, so an empty catalogue still gives an empty array and not a missing key.
  j["products"] = nlohmann::json::array();
  for (const ProductDetails& p : s.catalogue) {
    j["products"].push_back(
        {{"id", p.productId}, {"title", p.title}, {"price", p.formattedPrice}, {"type", std::string(ToString(p.type))}});
  }
  j["account"] = nlohmann::json::array();
  for (const Purchase& p : s.account) {
    j["account"].push_back({{"productId", p.productId},
                            {"token", p.purchaseToken},
                            {"state", std::string(ToString(p.state))},
                            {"acknowledged", p.acknowledged}});
  }
  if (s.sheet) {
    j["sheet"] = {{"productId", s.sheet->productId}, {"title", s.sheet->title}, {"price", s.sheet->price}};
  } else {
    j["sheet"] = nullptr;
  }
  return j;
}

std::vector<std::string> BillingOverlayLines() {
  std::vector<std::string> lines;
  SandboxBilling* billing = SandboxStore();
  if (!billing) {
    lines.push_back("billing: no store");
    return lines;
  }
  const SandboxBillingState s = billing->State();
  lines.push_back(std::string("billing: ") + (s.connected ? "connected" : "not connected") +
                  (s.unavailable ? " | service unavailable" : "") + " | account " +
                  (s.accountFile.empty() ? std::string("in memory") : s.accountFile.filename().string()));
  std::string products = "products:";
  for (const ProductDetails& p : s.catalogue) products += " " + p.productId + " " + p.formattedPrice + ",";
  if (s.catalogue.empty()) products += " none";
  // Entries end in a comma and the last one is removed here: " a 1," and " b 2," become "products:
  // a 1, b 2". The word " none" carries no comma and stays whole.
  if (products.back() == ',') products.pop_back();
  lines.push_back(std::move(products));
  std::string owned = "owned:";
  for (const Purchase& p : s.account) {
    // Pending is tested first, so a pending purchase shows just that, acknowledged or not.
    owned += " " + p.productId + (p.state == PurchaseState::Pending ? " (pending)" : p.acknowledged ? "" : " (not acknowledged)") + ",";
  }
  if (s.account.empty()) owned += " nothing";
  if (owned.back() == ',') owned.pop_back();
  lines.push_back(std::move(owned));
  if (s.sheet) lines.push_back("TEST PURCHASE sheet: " + s.sheet->productId + " " + s.sheet->price);
  return lines;
}

}  // namespace marksman
