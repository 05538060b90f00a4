// The local back end of the store's billing service (see design: sandbox
// services), configured by the "billing" section of the sandbox settings.
//
// Every answer comes after the configured delay: the work runs on the back
// end's worker thread, and the callbacks are posted to the engine's
// main-thread queue. A purchase flow puts the one test purchase sheet on
// screen (product, price, BUY, CANCEL), which the player, a test or the driver
// answers through Act; BUY then ends as the product's configured outcome.
//
// The account (what was bought, acknowledged or not, and the order counter)
// is a small JSON file kept apart from the saved progress when the settings
// name one, so a fresh save folder meets the same account, as a new install
// on a phone meets the player's store account.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/billing/billing_client.h"
#include "platform/online/sandbox_settings.h"

namespace marksman::platform {

class SandboxWorker;

/// The exit status of a run that the sandbox stopped between a purchase and
/// its grant (`billing service kill-before-grant on`): what a shell reports
/// for a process killed with signal 9.
inline constexpr int kKilledBeforeGrantStatus = 137;

/// The test purchase sheet as it stands on screen.
struct PurchaseSheetView {
  std::string productId;
  std::string title;
  std::string price;
  ProductType type = ProductType::Consumable;
};

enum class PurchaseSheetAction { Buy, Cancel };
enum class PurchaseSheetResult { Done, NothingShown };

std::string_view ToString(PurchaseSheetAction action);
std::optional<PurchaseSheetAction> ParsePurchaseSheetAction(std::string_view text);

/// What the sandbox store holds now (dump, overlay, tests).
struct SandboxBillingState {
  bool connected = false;
  bool unavailable = false;
  std::filesystem::path accountFile;  ///< empty: memory only
  std::vector<ProductDetails> catalogue;
  std::vector<Purchase> account;
  std::optional<PurchaseSheetView> sheet;
  int flowsStarted = 0;
};

class SandboxBilling final : public BillingClient {
 public:
  SandboxBilling(Engine& engine, std::shared_ptr<SandboxConfig> config);
  ~SandboxBilling() override;

  void SetPurchasesUpdatedListener(UpdateListener listener) override;
  void SetDisconnectedListener(std::function<void()> listener) override;
  void StartConnection(ResultCallback done) override;
  bool IsReady() const override;
  void EndConnection() override;
  void QueryProductDetails(std::vector<std::string> productIds, ProductsCallback done) override;
  void LaunchBillingFlow(const std::string& productId) override;
  void Acknowledge(const std::string& purchaseToken, ResultCallback done) override;
  void Consume(const std::string& purchaseToken, ResultCallback done) override;
  void QueryPurchases(PurchasesCallback done) override;

  /// Reachability, the worker's moment, a service that became unavailable.
  void BeginFrame() override;

  /// What the player does with the purchase sheet on screen. Main thread.
  PurchaseSheetResult Act(PurchaseSheetAction action);
  std::optional<PurchaseSheetView> Sheet() const;
  SandboxBillingState State() const;
  SandboxWorker& worker();

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

/// The running engine's sandbox billing back end, or nullptr.
SandboxBilling* SandboxStore();

}  // namespace marksman::platform
