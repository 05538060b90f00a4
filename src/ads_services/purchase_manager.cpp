/*
 * Carries a purchase from the BUY button into the save and back to the store. Buy only launches
 * the store's flow; the outcome arrives later through the listener in OnUpdate, which hands
 * purchases to Handle, and Restore feeds Handle with what the account already holds. Handle grants
 * first and finishes the store's side only when the save has the grant, so an interrupted purchase
 * is met again at a later query. The token recorded in the save keeps the two routes from granting
 * twice. Messages and visible effects go to the one registered screen that is live.
 */
#include "ads_services/purchase_manager.h"

#include "ads_services/info_panel_texts.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "progress/progress.h"

namespace marksman {

using namespace platform;

PurchaseManager::Screen PurchaseManager::menuScreen;
PurchaseManager::Screen PurchaseManager::gameScreen;
Ref<PurchaseManager> PurchaseManager::Instance;

namespace {

constexpr const char* kStoreUnavailableMessage = "THE STORE IS NOT AVAILABLE RIGHT NOW. \nPLEASE TRY LATER.";
constexpr const char* kPendingTitle = "PAYMENT PENDING";
constexpr const char* kPendingMessage = "YOUR PURCHASE ARRIVES \nAS SOON AS IT IS PAID.";
constexpr const char* kFailedTitle = "INFO";
constexpr const char* kFailedMessage = "THE PURCHASE DID NOT GO THROUGH. \nPLEASE TRY LATER.";

// Null when neither screen's owner exists; a grant must then go on without a display.
PurchaseManager::Screen* LiveScreen() {
  // The game scene first: during a scene change both may still answer for a frame.
  if (PurchaseManager::gameScreen.alive()) return &PurchaseManager::gameScreen;
  if (PurchaseManager::menuScreen.alive()) return &PurchaseManager::menuScreen;
  return nullptr;
}

bool Offline() {
  return Engine::Current().device().Reachability() == NetworkReachability::NotReachable;
}

}  // namespace

const ShopProduct* FindShopProduct(std::string_view id) {
  for (const ShopProduct& p : kShopProducts) {
    if (id == p.id) return &p;
  }
  return nullptr;
}

void PurchaseManager::ResetScreens() {
  menuScreen = {};
  gameScreen = {};
}

void PurchaseManager::Info(const std::string& title, const std::string& message, bool noInternet) {
  // The message is dropped when no screen is live or the live one registered no panel; the other
  // screen is not tried instead.
  if (Screen* s = LiveScreen(); s && s->info) s->info(title, message, noInternet);
}

void PurchaseManager::OnCreate() {
  if (Instance.alive() && Instance.get() != this) {
    // A later visit to the menu: the first manager goes on.
    duplicate_ = true;
    // The flag set above makes this copy's OnDestroy return early. Without it the copy would clear
    // the billing listener that the first manager still depends on.
    Destroy(gameObject());
    return;
  }
  Instance = this;
  Engine::Current().KeepAcrossScenes(gameObject());
  BillingClient* billing = Billing();
  if (!billing) {
    LogWarning("purchases: no billing service; the shop cannot sell");
    return;
  }
  // The callbacks capture a plain `this`, which may be gone by the time the store answers. They
  // hold only a weak reference to alive_, so lock() fails once OnDestroy has reset it and the
  // callback does nothing.
  std::weak_ptr<bool> alive = alive_;
  billing->SetPurchasesUpdatedListener([this, alive](const PurchasesUpdate& u) {
    if (alive.lock()) OnUpdate(u);
  });
  // The listener is in place before the connection starts, so an update that comes along with the
  // connection already finds its handler.
  connection_ = std::make_unique<BillingConnection>(*billing);
  connection_->Connect([this, alive] {
    if (alive.lock()) OnConnected();
  });
}

void PurchaseManager::OnDestroy() {
  if (duplicate_) return;
  // Reset before the rest of the teardown: a callback that fires while the connection is being
  // closed finds the reference expired and touches no member.
  alive_.reset();
  if (BillingClient* billing = Billing()) billing->SetPurchasesUpdatedListener(nullptr);
  connection_.reset();
  if (Instance.get() == this) Instance = nullptr;
}

void PurchaseManager::OnFrame() {
  // connection_ stays null in a duplicate and where there is no billing service; neither has
  // anything to drive.
  if (connection_) connection_->Tick(Engine::Current().time().realTime);
}

bool PurchaseManager::connected() const { return connection_ && connection_->connected(); }

void PurchaseManager::OnConnected() {
  BillingClient* billing = Billing();
  if (!billing) return;
  std::vector<std::string> ids;
  for (const ShopProduct& p : kShopProducts) ids.emplace_back(p.id);
  std::weak_ptr<bool> alive = alive_;
  billing->QueryProductDetails(std::move(ids), [this, alive](const BillingResult& r, const std::vector<ProductDetails>& d) {
    if (!alive.lock()) return;
    if (!r.ok()) {
      LogWarning("purchases: the store gave no prices (" + std::string(ToString(r.response)) + ": " + r.message + ")");
      return;
    }
    // Entries are added or overwritten by id and the map is not cleared, so prices from an earlier
    // answer stay when a later query fails.
    for (const ProductDetails& p : d) products_[p.productId] = p;
    Log("purchases: " + std::to_string(d.size()) + " products with prices from the store");
  });
  // Whatever was paid and not granted yet (a kill before the grant, a new install) arrives now.
  Restore();
}

// Runs on each OnConnected and after an "already owned" answer, so the same purchase can come
// through more than once; Handle sorts out the repeats by token.
void PurchaseManager::Restore() {
  BillingClient* billing = Billing();
  if (!billing) return;
  std::weak_ptr<bool> alive = alive_;
  billing->QueryPurchases([this, alive](const BillingResult& r, const std::vector<Purchase>& purchases) {
    if (!alive.lock()) return;
    if (!r.ok()) {
      LogWarning("purchases: cannot ask the store for owned purchases (" + r.message + ")");
      return;
    }
    for (const Purchase& p : purchases) Handle(p);
  });
}

void PurchaseManager::Buy(const std::string& productId) {
  if (!FindShopProduct(productId)) {
    LogError("purchases: the shop has no product \"" + productId + "\"");
    return;
  }
  if (Offline()) {
    Info(info_texts::kNoInternetTitle, info_texts::kNoInternetMessage, true);
    return;
  }
  BillingClient* billing = Billing();
  // Buy is static and may be called with no manager alive, so Instance is tested before it is
  // dereferenced for connected().
  if (!Instance.alive() || !billing || !Instance->connected()) {
    Info(info_texts::kNoInternetTitle, kStoreUnavailableMessage, true);
    return;
  }
  Log("purchases: buying \"" + productId + "\"");
  billing->LaunchBillingFlow(productId);
}

// The reference points into the manager's map or to the static empty string. A caller that wants
// to keep the price must copy it, because a later answer can overwrite the entry and the map goes
// with the manager.
const std::string& PurchaseManager::Price(std::string_view productId) {
  static const std::string kNone;
  if (!Instance.alive()) return kNone;
  // The map compares with std::less<>, so the string_view is looked up without building a string.
  auto it = Instance->products_.find(productId);
  return it == Instance->products_.end() ? kNone : it->second.formattedPrice;
}

void PurchaseManager::OnUpdate(const PurchasesUpdate& u) {
  switch (u.result.response) {
    case BillingResponse::Ok:
      for (const Purchase& p : u.purchases) Handle(p);
      return;
    // Backing out is the player's own choice, so it is logged and no panel is shown.
    case BillingResponse::UserCancelled:
      Log("purchases: \"" + u.productId + "\" cancelled; nothing changes");
      return;
    case BillingResponse::ItemAlreadyOwned:
      // Bought before, perhaps on another install: the account has it, so it is granted from there.
      Log("purchases: \"" + u.productId + "\" is owned already; restoring");
      Restore();
      return;
    case BillingResponse::NetworkError:
      Info(info_texts::kNoInternetTitle, info_texts::kNoInternetMessage, true);
      return;
    case BillingResponse::ServiceUnavailable:
      Info(info_texts::kNoInternetTitle, kStoreUnavailableMessage, true);
      return;
    default:
      LogWarning("purchases: \"" + u.productId + "\" failed (" + std::string(ToString(u.result.response)) + ": " +
                 u.result.message + "); nothing changes");
      Info(kFailedTitle, kFailedMessage, false);
      return;
  }
}

void PurchaseManager::Handle(const Purchase& purchase) {
  const ShopProduct* product = FindShopProduct(purchase.productId);
  if (!product) {
    LogWarning("purchases: the store holds \"" + purchase.productId + "\", which this game does not sell; ignored");
    return;
  }
  if (purchase.state == PurchaseState::Pending) {
    // Not paid yet: nothing is granted until the store says it went through.
    Log("purchases: \"" + purchase.productId + "\" is pending");
    // The purchase is left unfinished at the store, so it can be reported again once paid. A token
    // the save already records brings up no pending message.
    if (!progress::PurchaseGranted(purchase.purchaseToken)) Info(kPendingTitle, kPendingMessage, false);
    return;
  }
  if (progress::PurchaseGranted(purchase.purchaseToken)) {
    // Granted before (this run or an earlier one): only the store's side is finished again.
    if (!purchase.acknowledged) Finish(*product, purchase);
    return;
  }
  // The store's side is finished only once the save holds the grant: a grant
  // the file could not take yet comes back from the store at the next start.
  if (Grant(*product, purchase)) Finish(*product, purchase);
}

bool PurchaseManager::Grant(const ShopProduct& product, const Purchase& purchase) {
  Log("purchases: granting \"" + std::string(product.id) + "\" (" + purchase.purchaseToken + ")");
  // The grant and its token's record reach the save in one write.
  const progress::PurchaseReward reward = product.grant == ProductGrant::RemoveAds   ? progress::PurchaseReward::RemoveAds
                                          : product.grant == ProductGrant::UnlockAll ? progress::PurchaseReward::UnlockAll
                                                                                     : progress::PurchaseReward::Coins;
  const progress::PurchaseGrant granted = progress::GrantPurchase(reward, product.coins, purchase.purchaseToken);
  // None leaves the counter and the screen alone, and the false keeps Handle from finishing the
  // purchase.
  if (granted == progress::PurchaseGrant::None) return false;
  ++grants_;
  const bool saved = granted == progress::PurchaseGrant::Saved;
  // A grant that is not saved yet still counts in grants_ and is shown below; only the return
  // value holds Finish back.
  if (!saved) LogWarning("purchases: the save cannot take " + purchase.purchaseToken + " yet; the store keeps it open until it can");
  // Then the live screen shows what was granted.
  Screen* screen = LiveScreen();
  if (!screen) return saved;
  switch (product.grant) {
    case ProductGrant::RemoveAds:
      if (screen->removeAds) screen->removeAds();
      break;
    case ProductGrant::UnlockAll:
      if (screen->unlockAll) screen->unlockAll();
      break;
    case ProductGrant::Coins:
      // For "coins_500" the 500 coins went in with GrantPurchase above. The callback gets the 500
      // for display and must not add them again.
      if (screen->coins) screen->coins(product.coins);
      break;
  }
  return saved;
}

void PurchaseManager::Finish(const ShopProduct& product, const Purchase& purchase) {
  BillingClient* billing = Billing();
  if (!billing) return;
  // The callback owns a copy of the token and captures no `this`, so it needs no alive check even
  // when the answer comes after this component is gone.
  auto done = [token = purchase.purchaseToken](const BillingResult& r) {
    if (!r.ok()) LogWarning("purchases: the store did not take the end of " + token + " (" + r.message + "); it comes back at the next start");
  };
  // A consumed coin pack can be bought again; an acknowledged product stays owned by the account,
  // which is what lets a new install restore it.
  if (product.grant == ProductGrant::Coins) {
    billing->Consume(purchase.purchaseToken, done);
  } else {
    billing->Acknowledge(purchase.purchaseToken, done);
  }
}

}  // namespace marksman
