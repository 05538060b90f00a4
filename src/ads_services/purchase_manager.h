// The game's purchases through the store: what the shop sells, its prices
// from the store, starting a purchase, and granting each paid purchase once.
//
// One manager lives for the whole run (made in the menu with the advertising
// manager, kept across scenes). It connects to the store's billing service,
// retrying while the service is unavailable; once connected it asks for the
// products' prices and for the purchases the account holds, and grants any it
// has not granted yet (a purchase paid while the game was stopped, or a
// restore on a new install).
//
// A purchase is granted once: the grant and the record of the purchase's
// token reach the save in one write (progress::GrantPurchase), and a token
// seen again grants nothing. Then the purchase is acknowledged (remove
// ads, unlock all) or consumed (coin packs), so it stops coming back.
//
// The screens that sell (menu, game scene) register what a grant shows on
// them: the menu's and the game scene's `Remove_Ads_Function`,
// `UnlockALll_Function` and the coin panel, which run only once a purchase
// was granted. With no screen alive the grant is written alone.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/billing/billing_client.h"
#include "platform/billing/billing_connection.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace marksman {

enum class ProductGrant { RemoveAds, UnlockAll, Coins };

struct ShopProduct {
  const char* id;
  ProductGrant grant;
  /// Coins a pack adds; 0 for the others.
  int coins;
};

inline constexpr const char* kRemoveAdsProduct = "remove_ads";
inline constexpr const char* kUnlockAllProduct = "unlock_all_levels";
/// Everything the shops sell, by the store's product id.
inline constexpr std::array<ShopProduct, 5> kShopProducts{{
    {kRemoveAdsProduct, ProductGrant::RemoveAds, 0},
    {kUnlockAllProduct, ProductGrant::UnlockAll, 0},
    {"coins_200", ProductGrant::Coins, 200},
    {"coins_500", ProductGrant::Coins, 500},
    {"coins_1200", ProductGrant::Coins, 1200},
}};
const ShopProduct* FindShopProduct(std::string_view id);

class PurchaseManager : public platform::Component {
 public:
  /// What a grant shows, or a message, on one screen, called after the grant
  /// was written; a screen whose owner is gone is skipped. `coins` shows
  /// coins already added.
  struct Screen {
    platform::Ref<platform::Component> owner;
    std::function<void()> removeAds;
    std::function<void()> unlockAll;
    std::function<void(int coins)> coins;
    /// The information panel; `noInternet` picks the no-connection icon, else the purchase icon.
    std::function<void(const std::string& title, const std::string& message, bool noInternet)> info;
    bool alive() const { return owner.alive(); }
  };
  static Screen menuScreen;
  static Screen gameScreen;

  static platform::Ref<PurchaseManager> Instance;

  /// A shop's BUY for the store's product `productId`. Offline, or with the
  /// store not reachable, the screen shows "NETWORK ERROR" and nothing changes.
  static void Buy(const std::string& productId);
  /// The store's price text for `productId`; empty until the store said.
  static const std::string& Price(std::string_view productId);

  void OnCreate() override;
  void OnFrame() override;
  void OnDestroy() override;

  bool connected() const;
  /// Asks the store what the account holds and grants what was not granted yet.
  void Restore();
  /// Tokens granted in this run (dump, tests).
  int grantsThisRun() const { return grants_; }
  const std::map<std::string, platform::ProductDetails, std::less<>>& products() const { return products_; }

  /// Forgets the registered screens (tests).
  static void ResetScreens();

 private:
  void OnConnected();
  void OnUpdate(const platform::PurchasesUpdate& update);
  void Handle(const platform::Purchase& purchase);
  /// Grants the purchase; true when the save holds it, so the store's side may be finished.
  bool Grant(const ShopProduct& product, const platform::Purchase& purchase);
  void Finish(const ShopProduct& product, const platform::Purchase& purchase);
  static void Info(const std::string& title, const std::string& message, bool noInternet);

  bool duplicate_ = false;
  std::unique_ptr<platform::BillingConnection> connection_;
  std::map<std::string, platform::ProductDetails, std::less<>> products_;
  int grants_ = 0;
  /// Handed to the client's callbacks; dropped with this component.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace marksman
