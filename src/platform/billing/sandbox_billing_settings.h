// The sandbox store's settings: its catalogue (per product a title, the price
// text, consumable or not, and what buying it does), how long it takes to
// answer, whether its service is unavailable, where the sandbox account keeps
// what was bought, and a switch that stops the game between a purchase and
// its grant (to try what a kill at that moment leaves behind).
//
// The "billing" section of the sandbox file, addressed as in the driver's
// `sandbox billing KIND FIELD VALUE`:
//
//   billing  service  unavailable on|off    the service cannot be reached (connects fail)
//                     delay S               seconds every answer takes, 0..3600
//                     kill-before-grant on|off
//                                           after a purchase is paid and kept in the
//                                           account, the game stops before it hears of it
//                     duplicate-updates on|off
//                                           every purchase update reaches the game twice,
//                                           as stores sometimes repeat them
//                     account FILE          where the account is kept (read at start;
//                                           empty: beside the saved progress)
//   billing  PRODUCT  title TEXT | price TEXT | type consumable|nonconsumable
//                     outcome purchased|pending|cancelled|failed|already-owned
//                                           what BUY on the purchase sheet does for this
//                                           product, until changed
//                     failure TEXT          the reason a failed purchase gives
//                     pending-seconds S     how long a pending purchase waits before it
//                                           goes through, 0..3600
//                     remove on             takes the product out of the catalogue
//
// A PRODUCT named for the first time joins the catalogue with the defaults below.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/billing/billing_client.h"

namespace marksman::platform {

enum class SandboxPurchaseOutcome { Purchased, Pending, Cancelled, Failed, AlreadyOwned };

std::string_view ToString(SandboxPurchaseOutcome outcome);
std::optional<SandboxPurchaseOutcome> ParseSandboxPurchaseOutcome(std::string_view text);

struct SandboxProduct {
  std::string title = "Test product";
  std::string price = "$0.99";
  ProductType type = ProductType::Consumable;
  SandboxPurchaseOutcome outcome = SandboxPurchaseOutcome::Purchased;
  std::string failure = "The payment was declined (sandbox).";
  /// Seconds of real time a pending purchase waits before it goes through.
  double pendingSeconds = 3.0;
};

struct BillingSandboxSettings {
  bool unavailable = false;
  /// Seconds of real time each answer of the service takes, >= 0.
  double delay = 0.3;
  bool killBeforeGrant = false;
  bool duplicateUpdates = false;
  /// Empty: the account file sits beside the saved progress (no save folder: memory only).
  std::string accountFile;
  /// By product id.
  std::map<std::string, SandboxProduct, std::less<>> products;

  /// Changes one setting (the table above). Empty on success, else what was wrong.
  std::string Apply(std::string_view kind, std::string_view field, std::string_view value);
};

}  // namespace marksman::platform
