// The store's billing service as the game sees it: connect, ask for the
// products (their titles and the price text in the player's currency), start
// a purchase, hear how it ended, acknowledge or consume what was bought, and
// ask which purchases the account holds (restoring them on a new install).
//
//   BillingClient* billing = Billing();
//   billing->SetPurchasesUpdatedListener([](const PurchasesUpdate& u) { ... });
//   billing->StartConnection([](const BillingResult& r) { ... });
//
// Threads: operations are called on the main thread, and every callback runs
// on the main thread too (the back end posts them to the engine's main-thread
// queue), since the game's handlers write the store and open screens. A
// component that hands out a callback keeps it from running after its own end
// (a weak handle or a CallbackGuard checked first).
//
// A purchase ends in one of: purchased (a token to acknowledge or consume),
// pending (the payment is not through yet: a later update says purchased), the
// player cancelled, failed with a reason, or the item already owned. A purchase
// that the game has not acknowledged or consumed stays in QueryPurchases, which
// is how a purchase that was paid while the game was stopped still reaches it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace marksman::platform {

enum class BillingResponse {
  Ok,
  UserCancelled,       ///< the player backed out of the purchase sheet
  ServiceUnavailable,  ///< the store's service cannot be reached now: try later
  NetworkError,        ///< the device has no connection
  ItemUnavailable,     ///< no such product in the store
  ItemAlreadyOwned,    ///< a non-consumable bought before, or a consumable not consumed yet
  ItemNotOwned,        ///< acknowledge or consume of a token the account does not hold
  DeveloperError,      ///< the call was wrong (not connected, a flow already open, ...)
  Error,               ///< the purchase failed; the message says why
};

std::string_view ToString(BillingResponse response);

struct BillingResult {
  BillingResponse response = BillingResponse::Ok;
  /// Why, in the store's words (empty on Ok).
  std::string message;

  bool ok() const { return response == BillingResponse::Ok; }
};

enum class ProductType {
  Consumable,     ///< bought again and again; consumed once granted (coin packs)
  NonConsumable,  ///< bought once, owned for good (remove ads, unlock all)
};

std::string_view ToString(ProductType type);
std::optional<ProductType> ParseProductType(std::string_view text);

struct ProductDetails {
  std::string productId;
  std::string title;
  /// The price as the store shows it, in the player's currency ("$1.99", "1,99 €").
  std::string formattedPrice;
  ProductType type = ProductType::Consumable;
};

enum class PurchaseState { Purchased, Pending };

std::string_view ToString(PurchaseState state);

struct Purchase {
  std::string productId;
  /// Unique to this purchase: the key the game records its grant under.
  std::string purchaseToken;
  std::string orderId;
  PurchaseState state = PurchaseState::Purchased;
  /// Acknowledged (non-consumables) by the game; consumed ones are gone from the account.
  bool acknowledged = false;
};

/// How a purchase flow ended, or a pending purchase went on.
struct PurchasesUpdate {
  BillingResult result;
  /// The product the flow was for (empty for a pending purchase that completed by itself).
  std::string productId;
  /// On Ok: the purchase, purchased or pending.
  std::vector<Purchase> purchases;
};

class BillingClient : public Service {
 public:
  using ResultCallback = std::function<void(const BillingResult&)>;
  using ProductsCallback = std::function<void(const BillingResult&, const std::vector<ProductDetails>&)>;
  using PurchasesCallback = std::function<void(const BillingResult&, const std::vector<Purchase>&)>;
  using UpdateListener = std::function<void(const PurchasesUpdate&)>;

  /// Every purchase flow's end and every pending purchase that completes. One
  /// listener; setting it again replaces it, nullptr removes it.
  virtual void SetPurchasesUpdatedListener(UpdateListener listener) = 0;
  /// Called when a connection that was up goes away; nullptr removes it.
  virtual void SetDisconnectedListener(std::function<void()> listener) = 0;

  /// Connects to the store's service; `done` reports Ok or why not
  /// (ServiceUnavailable: try again later, see BillingConnection).
  virtual void StartConnection(ResultCallback done) = 0;
  virtual bool IsReady() const = 0;
  virtual void EndConnection() = 0;

  /// The details of the products the store knows among `productIds`; unknown ids are left out.
  virtual void QueryProductDetails(std::vector<std::string> productIds, ProductsCallback done) = 0;
  /// Starts the store's purchase sheet for `productId`; the end comes to the
  /// purchases-updated listener, whatever it is (also when the flow cannot start).
  virtual void LaunchBillingFlow(const std::string& productId) = 0;
  /// Marks a non-consumable's purchase as granted; unacknowledged ones keep coming back.
  virtual void Acknowledge(const std::string& purchaseToken, ResultCallback done) = 0;
  /// Takes a consumable's purchase out of the account once granted, so it can be bought again.
  virtual void Consume(const std::string& purchaseToken, ResultCallback done) = 0;
  /// What the account holds: owned non-consumables, consumables not consumed
  /// yet, and pending purchases.
  virtual void QueryPurchases(PurchasesCallback done) = 0;
};

/// The running engine's billing client, or nullptr when none was installed.
BillingClient* Billing();

}  // namespace marksman::platform
