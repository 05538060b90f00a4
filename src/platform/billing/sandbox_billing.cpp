/*
 * Plays the store's billing service inside the game, with products and outcomes taken from the
 * sandbox settings and the account kept in a JSON file. Calls are worked out on the worker after
 * the settings' delay and answered through the engine's main-thread queue. A purchase goes from
 * its launch to a sheet, waits there until Act buys or cancels, and ends at the purchases-updated
 * listener. Both threads share the Core: its mutex covers the account and the sheet, atomics the
 * connection and network flags. BeginFrame refreshes the network flag, notices a service that went
 * away and advances the worker.
 */
#include "platform/billing/sandbox_billing.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/online/sandbox_worker.h"

namespace marksman::platform {

// ---------------------------------------------------------------- names

std::string_view ToString(BillingResponse response) {
  // No default case, so a compiler can warn when a new response is left out here.
  switch (response) {
    case BillingResponse::Ok: return "ok";
    case BillingResponse::UserCancelled: return "user-cancelled";
    case BillingResponse::ServiceUnavailable: return "service-unavailable";
    case BillingResponse::NetworkError: return "network-error";
    case BillingResponse::ItemUnavailable: return "item-unavailable";
    case BillingResponse::ItemAlreadyOwned: return "item-already-owned";
    case BillingResponse::ItemNotOwned: return "item-not-owned";
    case BillingResponse::DeveloperError: return "developer-error";
    case BillingResponse::Error: return "error";
  }
  // Reached only by a value outside the enumerators.
  return "error";
}

std::string_view ToString(ProductType type) {
  return type == ProductType::Consumable ? "consumable" : "nonconsumable";
}

std::optional<ProductType> ParseProductType(std::string_view text) {
  if (text == "consumable") return ProductType::Consumable;
  // Both spellings are read, but ToString writes only the first. The match is exact, so
  // "Consumable" with a capital gives nullopt.
  if (text == "nonconsumable" || text == "non-consumable") return ProductType::NonConsumable;
  return std::nullopt;
}

// These words also go into the account file, and Load compares against "pending": changing them
// changes how saved accounts are read.
std::string_view ToString(PurchaseState state) { return state == PurchaseState::Purchased ? "purchased" : "pending"; }

std::string_view ToString(PurchaseSheetAction action) { return action == PurchaseSheetAction::Buy ? "buy" : "cancel"; }

std::optional<PurchaseSheetAction> ParsePurchaseSheetAction(std::string_view text) {
  if (text == "buy") return PurchaseSheetAction::Buy;
  if (text == "cancel") return PurchaseSheetAction::Cancel;
  return std::nullopt;
}

BillingClient* Billing() {
  // Looked up on every call, so the pointer follows the current engine. Callers must be ready for
  // nullptr.
  Engine* engine = Engine::TryCurrent();
  return engine ? engine->GetService<BillingClient>() : nullptr;
}

SandboxBilling* SandboxStore() {
  Engine* engine = Engine::TryCurrent();
  return engine ? engine->GetService<SandboxBilling>() : nullptr;
}

// ---------------------------------------------------------------- core

namespace {

constexpr const char* kOfflineMessage = "No internet connection (sandbox).";
constexpr const char* kUnavailableMessage = "Billing service unavailable on device (sandbox).";

BillingResult Fail(BillingResponse response, std::string message) { return {response, std::move(message)}; }

std::string NewAccountId() {
  std::random_device device;
  // Eight hex digits and the terminator take 9 of the 16 bytes. The leading zeros keep the id's
  // length constant: 0xab12 becomes "0000ab12".
  char id[16];
  std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(device()));
  return id;
}

}  // namespace

// State and rules shared by the service's methods and the tasks they post. Tasks hold it weakly,
// through weak_from_this, which works only once a shared_ptr owns the object: nothing may be
// posted from this constructor, so loading and scheduling are done by SandboxBilling's. Methods
// ending in Locked expect the caller to hold the mutex, which is not recursive.
struct SandboxBilling::Core : std::enable_shared_from_this<Core> {
  Core(Engine& e, std::shared_ptr<SandboxConfig> c)
      : engine(e), config(std::move(c)), worker(config->Read([](const SandboxSettings& s) { return s.lockstep; })) {}

  BillingSandboxSettings Settings() const {
    // Returns a copy, read afresh on each use, so a changed setting takes effect on the next step.
    // Code that keeps an iterator into the products must keep its copy alive as long.
    return config->Read([](const SandboxSettings& s) { return s.billing; });
  }
  void PostMain(std::function<void()> fn) { engine.PostToMainThread(std::move(fn)); }

  /// Runs `work` on the worker after the service's delay, then `deliver` with its result on the main thread.
  template <class Result, class Work, class Deliver>
  void Answer(Work work, Deliver deliver) {
    // The service may end while the work waits or while its answer is queued, so the weak handle
    // is checked on both threads. When the core is gone, the caller's callback does not run at
    // all.
    std::weak_ptr<Core> weak = weak_from_this();
    worker.Post(Settings().delay, [weak, work = std::move(work), deliver = std::move(deliver)]() mutable {
      auto self = weak.lock();
      if (!self) return;
      Result result = work(*self);
      // Moves on to the main thread, as the game's callbacks must run there; the result travels
      // inside the queued function.
      self->PostMain([weak, result = std::move(result), deliver = std::move(deliver)]() mutable {
        if (weak.lock()) deliver(result);
      });
    });
  }

  /// Worker or main thread: why the service cannot answer now, if it cannot.
  std::optional<BillingResult> Refusal(bool needsNetwork) const {
    // The order decides which reason the game hears: with no connection and no network at once, it
    // gets ServiceUnavailable, not NetworkError.
    if (!connected.load(std::memory_order_acquire)) {
      return Fail(BillingResponse::ServiceUnavailable, "Not connected to the billing service (sandbox).");
    }
    if (Settings().unavailable) return Fail(BillingResponse::ServiceUnavailable, kUnavailableMessage);
    if (needsNetwork && !online.load(std::memory_order_acquire)) return Fail(BillingResponse::NetworkError, kOfflineMessage);
    return std::nullopt;
  }

  // ------------------------------------------------------------ account (under mutex)

  std::vector<Purchase>::iterator FindLocked(std::string_view token) {
    // The iterator holds only while the mutex is held, since a new record or a consume may move
    // the elements. Returns end() for an unknown token.
    return std::find_if(account.begin(), account.end(), [&](const Purchase& p) { return p.purchaseToken == token; });
  }
  bool OwnsLocked(std::string_view productId) const {
    // Counts a purchase in either state, so a pending one or a consumable not consumed yet blocks
    // buying the product again.
    return std::any_of(account.begin(), account.end(), [&](const Purchase& p) { return p.productId == productId; });
  }
  Purchase RecordLocked(const std::string& productId, PurchaseState state, bool acknowledged) {
    Purchase p;
    // Taken and advanced under the mutex and saved with the account, so numbers go on rising over
    // restarts.
    const int order = nextOrder++;
    char number[16];
    // Four digits are a minimum, not a limit: 7 gives "0007" and 12345 stays "12345". The longest
    // int still fits the buffer.
    std::snprintf(number, sizeof number, "%04d", order);
    p.productId = productId;
    p.orderId = std::string("SANDBOX.") + number;
    // Order 7 of account 00ab12cd for "coins" gives "sandbox-00ab12cd-0007-coins". The number sets
    // apart repeated purchases of one product.
    p.purchaseToken = "sandbox-" + accountId + "-" + number + "-" + productId;
    p.state = state;
    p.acknowledged = acknowledged;
    account.push_back(p);
    // Saved before the caller can tell the game, so a purchase the game has heard of is already in
    // the file if the write succeeded.
    SaveLocked();
    return p;
  }

  void Load() {
    // Takes the mutex itself, so the caller must not hold it.
    std::lock_guard<std::mutex> lock(mutex);
    // With no path the account lives in memory only; SaveLocked has the same check.
    if (accountFile.empty()) return;
    std::ifstream in(accountFile, std::ios::binary);
    if (!in) return;  // a new account
    std::ostringstream ss;
    ss << in.rdbuf();
    try {
      auto root = nlohmann::json::parse(ss.str());
      // A file with 0 or a negative number still starts at 1.
      nextOrder = std::max(1, root.value("nextOrder", 1));
      // A file without an id keeps the random one made at construction; the next save writes it.
      accountId = root.value("accountId", accountId);
      for (const auto& e : root.at("purchases")) {
        Purchase p;
        // The product and the token are required: if either is missing, at() throws and the whole
        // file counts as damaged. The fields below have defaults.
        p.productId = e.at("productId").get<std::string>();
        p.purchaseToken = e.at("purchaseToken").get<std::string>();
        p.orderId = e.value("orderId", std::string());
        // Any word other than "pending" reads as purchased.
        p.state = e.value("state", std::string("purchased")) == "pending" ? PurchaseState::Pending : PurchaseState::Purchased;
        p.acknowledged = e.value("acknowledged", false);
        account.push_back(std::move(p));
      }
    } catch (const nlohmann::json::exception& e) {
      // Set aside rather than left in place, because the next save would write over it. "a.json"
      // becomes "a.json.damaged".
      std::filesystem::path aside = accountFile;
      aside += ".damaged";
      std::error_code ec;
      std::filesystem::rename(accountFile, aside, ec);
      LogError("sandbox billing: the account " + accountFile.string() + " cannot be read (" + e.what() + "); " +
               (ec ? "starting an empty account" : "kept it as " + aside.string() + " and started an empty account"));
      // Entries ahead of the bad one were already added; they go too, so the account is never half
      // loaded.
      account.clear();
      nextOrder = 1;
    }
  }

  // Writes the whole account anew on each change. The caller holds the mutex, which keeps the list
  // still while it is walked and keeps two saves from using the same temporary file at once.
  void SaveLocked() const {
    if (accountFile.empty()) return;
    nlohmann::json root;
    root["accountId"] = accountId;
    root["nextOrder"] = nextOrder;
    root["purchases"] = nlohmann::json::array();
    for (const Purchase& p : account) {
      root["purchases"].push_back({{"productId", p.productId},
                                   {"purchaseToken", p.purchaseToken},
                                   {"orderId", p.orderId},
                                   {"state", std::string(ToString(p.state))},
                                   {"acknowledged", p.acknowledged}});
    }
    // Written beside and renamed over, so a kill mid-write leaves the last whole account.
    std::filesystem::path temp = accountFile;
    // A sibling in the same directory, so the rename does not have to cross file systems.
    temp += ".new";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << root.dump(1) << '\n';
      // Flushed before the check, since a full disk may show only when the buffer is written out.
      out.flush();
      if (!out) {
        LogError("sandbox billing: cannot write the account " + temp.string());
        // The earlier account file stays as it was; the change lives on in memory and goes out
        // with the next save that works.
        return;
      }
    }
    std::error_code ec;
    // The inner block has closed the stream by now; some platforms refuse to rename a file that is
    // still open.
    std::filesystem::rename(temp, accountFile, ec);
    if (ec) LogError("sandbox billing: cannot replace the account " + accountFile.string() + ": " + ec.message());
  }

  /// Worker: the game is stopped here when the settings ask for it, after the
  /// purchase is kept and before the game hears of it.
  void MaybeKill(const Purchase& p) {
    // Callers release the mutex and have saved the account before coming here. The next run then
    // finds the purchase through QueryPurchases, which is the recovery this setting exercises.
    if (!Settings().killBeforeGrant) return;
    LogWarning("sandbox billing: stopping the game after the purchase " + p.purchaseToken +
               " and before its grant (kill-before-grant)");
    // _Exit runs no destructors and need not flush, so the C streams are written out first to keep
    // their last lines.
    std::fflush(nullptr);
    std::_Exit(kKilledBeforeGrantStatus);
  }

  // ------------------------------------------------------------ purchases

  /// Main thread: hands a flow's end or a pending purchase's completion to the game.
  void Deliver(const PurchasesUpdate& update, bool endsFlow) {
    // Cleared before the listener runs, so the game can launch the next purchase from inside its
    // handler. It is cleared even with no listener set.
    if (endsFlow) flowOpen = false;
    Log("sandbox billing: purchase of \"" + update.productId + "\" " + std::string(ToString(update.result.response)) +
        (update.purchases.empty() ? std::string() : " (" + std::string(ToString(update.purchases[0].state)) + ")"));
    if (!purchasesUpdated) return;
    purchasesUpdated(update);
    // Only updates that carry a purchase are repeated, so cancellations and errors come once. The
    // game should grant by token, so that the second delivery adds nothing.
    if (!update.purchases.empty() && Settings().duplicateUpdates) {
      Log("sandbox billing: delivering the same purchase update again (duplicate-updates)");
      // Checked again because the first call may have removed the listener.
      if (purchasesUpdated) purchasesUpdated(update);
    }
  }

  // Callable from either thread. Pass endsFlow as true only for the update that closes the open
  // flow; a pending completion or a refused second launch passes false and leaves flowOpen alone.
  void PostUpdate(PurchasesUpdate update, bool endsFlow) {
    std::weak_ptr<Core> weak = weak_from_this();
    PostMain([weak, update = std::move(update), endsFlow] {
      if (auto self = weak.lock()) self->Deliver(update, endsFlow);
    });
  }

  /// Worker: a pending purchase goes through after its product's wait.
  void SchedulePendingCompletion(const Purchase& pending, double seconds) {
    // The task keeps the token, not an iterator, because the account can change during the wait.
    // The constructor also calls this for purchases left pending by an earlier run.
    std::weak_ptr<Core> weak = weak_from_this();
    worker.Post(seconds, [weak, token = pending.purchaseToken, productId = pending.productId] {
      auto self = weak.lock();
      if (!self) return;
      Purchase done;
      {
        std::lock_guard<std::mutex> lock(self->mutex);
        auto it = self->FindLocked(token);
        // A purchase that is gone or already through gets no update, so a completion scheduled
        // twice is reported once.
        if (it == self->account.end() || it->state != PurchaseState::Pending) return;
        it->state = PurchaseState::Purchased;
        done = *it;
        // Saved inside the lock and before the update is posted, so the file says purchased by the
        // time the game hears it.
        self->SaveLocked();
      }
      self->MaybeKill(done);
      PurchasesUpdate u;
      u.productId = productId;
      u.purchases.push_back(done);
      // The flow ended when the purchase was reported as pending, and another may be open by now;
      // hence false.
      self->PostUpdate(std::move(u), false);
    });
  }

  /// Worker: BUY was pressed on the sheet for `productId`.
  void Buy(const std::string& productId) {
    PurchasesUpdate u;
    u.productId = productId;
    // Read again because the settings, like the network below, may have changed while the sheet
    // was up. The copy has to outlive the iterator and the product reference taken from it.
    const BillingSandboxSettings s = Settings();
    auto it = s.products.find(productId);
    if (!online.load(std::memory_order_acquire)) {
      u.result = Fail(BillingResponse::NetworkError, kOfflineMessage);
    } else if (s.unavailable) {
      u.result = Fail(BillingResponse::ServiceUnavailable, kUnavailableMessage);
    } else if (it == s.products.end()) {
      u.result = Fail(BillingResponse::ItemUnavailable, "The product is no longer in the store (sandbox).");
    } else {
      const SandboxProduct& product = it->second;
      switch (product.outcome) {
        case SandboxPurchaseOutcome::Cancelled:
          u.result = Fail(BillingResponse::UserCancelled, "The purchase was cancelled (sandbox).");
          break;
        case SandboxPurchaseOutcome::Failed: u.result = Fail(BillingResponse::Error, product.failure); break;
        case SandboxPurchaseOutcome::Purchased:
        // Launching a product with the AlreadyOwned outcome never shows a sheet, so this case
        // arises only when the setting changed while one was up; it then counts as a normal
        // purchase.
        case SandboxPurchaseOutcome::AlreadyOwned: {
          Purchase p;
          {
            std::lock_guard<std::mutex> lock(mutex);
            // The lock ends with this block, before the possible stop and the posting.
            p = RecordLocked(productId, PurchaseState::Purchased, false);
          }
          MaybeKill(p);
          u.purchases.push_back(p);
          break;
        }
        case SandboxPurchaseOutcome::Pending: {
          Purchase p;
          {
            std::lock_guard<std::mutex> lock(mutex);
            p = RecordLocked(productId, PurchaseState::Pending, false);
          }
          u.purchases.push_back(p);
          // Scheduled once the purchase is in the account, where the task will look it up by
          // token. MaybeKill is left to the completion, since a pending purchase has nothing to
          // grant yet.
          SchedulePendingCompletion(p, product.pendingSeconds);
          break;
        }
      }
    }
    // Every branch arrives here, pending included, so the flow closes exactly once.
    PostUpdate(std::move(u), true);
  }

  Engine& engine;
  std::shared_ptr<SandboxConfig> config;
  // Written by BeginFrame on the main thread and read by the worker. The connected flag below is
  // written on both threads: set by the worker, cleared on the main thread.
  std::atomic<bool> online{true};
  std::atomic<bool> connected{false};
  // Set in SandboxBilling's constructor before the first task is posted and not changed later, so
  // it is read without a lock of its own.
  std::filesystem::path accountFile;

  // Guards the account, the order number, the sheet and the flow count. Hold it briefly and never
  // while calling the game, whose handlers may call back into the service.
  mutable std::mutex mutex;
  std::vector<Purchase> account;
  int nextOrder = 1;
  /// Tells this account's tokens from another's: a save that outlived its
  /// account never mistakes a new purchase for one it granted before.
  std::string accountId = NewAccountId();
  // Holds a value only while the sheet is up: set when a launch gets through, reset by Act.
  std::optional<PurchaseSheetView> sheet;
  int flowsStarted = 0;

  // Main thread only.
  UpdateListener purchasesUpdated;
  std::function<void()> disconnected;
  // True from the launch until Deliver handles the update that ends the flow. Each way out of an
  // opened flow must post one such update, or every later launch is refused.
  bool flowOpen = false;
  // True until the caller has heard the answer, which is later than the moment the worker sets
  // connected. BeginFrame relies on that gap.
  bool connecting = false;

  SandboxWorker worker;  // last: joined before the rest goes
};

// ---------------------------------------------------------------- service

SandboxBilling::SandboxBilling(Engine& engine, std::shared_ptr<SandboxConfig> config)
    : core_(std::make_shared<Core>(engine, std::move(config))) {
  // A path in the settings wins; otherwise the file goes into the engine's save directory. With
  // neither, nothing is written and the account ends with the service.
  std::string file = core_->Settings().accountFile;
  if (!file.empty()) {
    core_->accountFile = file;
  } else if (!engine.config().saveDir.empty()) {
    core_->accountFile = engine.config().saveDir / "sandbox_billing.json";
  }
  core_->Load();
  // Pending purchases left from an earlier run go through after their wait in this one.
  const BillingSandboxSettings s = core_->Settings();
  // Taken only now because Load locks the same mutex. Held over the loop so that a completion with
  // a short wait cannot alter the account while it is walked.
  std::lock_guard<std::mutex> lock(core_->mutex);
  for (const Purchase& p : core_->account) {
    if (p.state != PurchaseState::Pending) continue;
    auto it = s.products.find(p.productId);
    // A product no longer in the settings falls back to the default wait, so its purchase does not
    // stay pending for good.
    core_->SchedulePendingCompletion(p, it != s.products.end() ? it->second.pendingSeconds : SandboxProduct{}.pendingSeconds);
  }
}

SandboxBilling::~SandboxBilling() {
  // A task may hold the core for a moment: the thread ends first, so the core
  // always goes here, on the owner's thread.
  core_->worker.Stop();
}

void SandboxBilling::SetPurchasesUpdatedListener(UpdateListener listener) {
  core_->purchasesUpdated = std::move(listener);
}
void SandboxBilling::SetDisconnectedListener(std::function<void()> listener) {
  core_->disconnected = std::move(listener);
}

void SandboxBilling::StartConnection(ResultCallback done) {
  if (core_->connected.load()) {
    // Posted even though the answer is known, so the callback never runs inside StartConnection
    // itself.
    core_->PostMain([done = std::move(done)] { done({}); });
    return;
  }
  core_->connecting = true;
  core_->Answer<BillingResult>(
      [](Core& c) {
        if (c.Settings().unavailable) return Fail(BillingResponse::ServiceUnavailable, kUnavailableMessage);
        // Set on the worker, so IsReady can turn true shortly before the callback runs.
        c.connected.store(true, std::memory_order_release);
        return BillingResult{};
      },
      [weak = std::weak_ptr<Core>(core_), done = std::move(done)](const BillingResult& r) {
        if (auto c = weak.lock()) c->connecting = false;
        Log("sandbox billing: connection " + std::string(ToString(r.response)));
        done(r);
      });
}

bool SandboxBilling::IsReady() const { return core_->connected.load(std::memory_order_acquire); }

// Does not call the disconnected listener, which is kept for drops the game did not ask for.
// Requests still waiting on the worker are refused when their turn comes.
void SandboxBilling::EndConnection() { core_->connected.store(false, std::memory_order_release); }

void SandboxBilling::QueryProductDetails(std::vector<std::string> productIds, ProductsCallback done) {
  using Answer = std::pair<BillingResult, std::vector<ProductDetails>>;
  core_->Answer<Answer>(
      [ids = std::move(productIds)](Core& c) {
        Answer a;
        if (auto refusal = c.Refusal(true)) {
          a.first = *refusal;
          return a;
        }
        const BillingSandboxSettings s = c.Settings();
        // Results follow the order of the ids asked for. With no known id among them the answer is
        // still Ok, with an empty list.
        for (const std::string& id : ids) {
          auto it = s.products.find(id);
          if (it == s.products.end()) continue;
          a.second.push_back({id, it->second.title, it->second.price, it->second.type});
        }
        return a;
      },
      [done = std::move(done)](const Answer& a) { done(a.first, a.second); });
}

void SandboxBilling::LaunchBillingFlow(const std::string& productId) {
  Core& c = *core_;
  if (c.flowOpen) {
    // The game asked twice before the first flow ended: the second gets an error, the first goes on.
    PurchasesUpdate u;
    u.productId = productId;
    u.result = Fail(BillingResponse::DeveloperError, "A purchase flow is already open (sandbox).");
    // Passes false because the update belongs to the refused call; true would mark the first flow
    // as ended while its sheet may still be up.
    c.PostUpdate(std::move(u), false);
    return;
  }
  // Set here rather than on the worker, so a second launch in the same frame is already refused.
  c.flowOpen = true;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    ++c.flowsStarted;
  }
  std::weak_ptr<Core> weak = core_;
  c.worker.Post(c.Settings().delay, [weak, productId] {
    auto self = weak.lock();
    if (!self) return;
    PurchasesUpdate u;
    u.productId = productId;
    const BillingSandboxSettings s = self->Settings();
    auto it = s.products.find(productId);
    // Connection, service and network are judged after the delay, not at the call, so a change in
    // between counts.
    if (auto refusal = self->Refusal(true)) {
      u.result = *refusal;
    } else if (it == s.products.end()) {
      u.result = Fail(BillingResponse::ItemUnavailable, "No product \"" + productId + "\" in the store (sandbox).");
    } else {
      bool owned = false;
      {
        std::lock_guard<std::mutex> lock(self->mutex);
        owned = self->OwnsLocked(productId);
        // Recorded once only: on the next launch OwnsLocked finds the purchase and this is
        // skipped. After a consume the product would be recorded again.
        if (!owned && it->second.outcome == SandboxPurchaseOutcome::AlreadyOwned) {
          // As if bought on another device: the account holds it from now on,
          // and the game finds it among the purchases it asks for.
          self->RecordLocked(productId, PurchaseState::Purchased, false);
          owned = true;
        }
      }
      if (owned) {
        u.result = Fail(BillingResponse::ItemAlreadyOwned, "The item is already owned (sandbox).");
      } else {
        PurchaseSheetView view{productId, it->second.title, it->second.price, it->second.type};
        // The sheet appears from the main thread, like everything else the player sees; the view
        // holds copies, as the settings read here end with the task.
        self->PostMain([weak, view] {
          auto me = weak.lock();
          if (!me) return;
          std::lock_guard<std::mutex> lock(me->mutex);
          me->sheet = view;
          Log("sandbox billing: showing the test purchase sheet for \"" + view.productId + "\" at " + view.price);
        });
        // No update yet: the flow stays open until Act answers the sheet.
        return;
      }
    }
    self->PostUpdate(std::move(u), true);
  });
}

PurchaseSheetResult SandboxBilling::Act(PurchaseSheetAction action) {
  Core& c = *core_;
  std::string productId;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    // Also the answer to a second press, since the first one takes the sheet down under this same
    // lock.
    if (!c.sheet) return PurchaseSheetResult::NothingShown;
    // Copied out before the reset, which destroys the view it comes from.
    productId = c.sheet->productId;
    c.sheet.reset();
  }
  Log("sandbox billing: " + std::string(ToString(action)) + " on the test purchase sheet for \"" + productId + "\"");
  std::weak_ptr<Core> weak = core_;
  if (action == PurchaseSheetAction::Cancel) {
    PurchasesUpdate u;
    u.productId = productId;
    u.result = Fail(BillingResponse::UserCancelled, "The purchase was cancelled.");
    // Queued rather than delivered directly, so the listener runs after Act has returned.
    c.PostUpdate(std::move(u), true);
    return PurchaseSheetResult::Done;
  }
  // Done only means the press was taken. The purchase itself is decided after another delay, in
  // Buy.
  c.worker.Post(c.Settings().delay, [weak, productId] {
    if (auto self = weak.lock()) self->Buy(productId);
  });
  return PurchaseSheetResult::Done;
}

void SandboxBilling::Acknowledge(const std::string& purchaseToken, ResultCallback done) {
  core_->Answer<BillingResult>(
      [purchaseToken](Core& c) {
        if (auto refusal = c.Refusal(true)) return *refusal;
        std::lock_guard<std::mutex> lock(c.mutex);
        auto it = c.FindLocked(purchaseToken);
        // An unknown token, such as one already consumed, gives ItemNotOwned.
        if (it == c.account.end()) return Fail(BillingResponse::ItemNotOwned, "No purchase with that token (sandbox).");
        if (it->state == PurchaseState::Pending) {
          return Fail(BillingResponse::DeveloperError, "A pending purchase cannot be acknowledged (sandbox).");
        }
        // Acknowledging a purchase twice is harmless: the flag stays true and the answer is Ok
        // again. The purchase stays in the account.
        it->acknowledged = true;
        c.SaveLocked();
        return BillingResult{};
      },
      [done = std::move(done)](const BillingResult& r) {
        if (done) done(r);
      });
}

void SandboxBilling::Consume(const std::string& purchaseToken, ResultCallback done) {
  core_->Answer<BillingResult>(
      [purchaseToken](Core& c) {
        if (auto refusal = c.Refusal(true)) return *refusal;
        std::lock_guard<std::mutex> lock(c.mutex);
        auto it = c.FindLocked(purchaseToken);
        if (it == c.account.end()) return Fail(BillingResponse::ItemNotOwned, "No purchase with that token (sandbox).");
        if (it->state == PurchaseState::Pending) {
          return Fail(BillingResponse::DeveloperError, "A pending purchase cannot be consumed (sandbox).");
        }
        // Once erased, OwnsLocked no longer finds it and the product can be bought again.
        // Consuming the same token a second time gives ItemNotOwned.
        c.account.erase(it);
        c.SaveLocked();
        return BillingResult{};
      },
      [done = std::move(done)](const BillingResult& r) {
        if (done) done(r);
      });
}

void SandboxBilling::QueryPurchases(PurchasesCallback done) {
  using Answer = std::pair<BillingResult, std::vector<Purchase>>;
  core_->Answer<Answer>(
      [](Core& c) {
        Answer a;
        // The account is cached on the device: it answers offline too.
        if (auto refusal = c.Refusal(false)) {
          a.first = *refusal;
          return a;
        }
        std::lock_guard<std::mutex> lock(c.mutex);
        // Copied under the lock, so the game reads its own list while the worker may change the
        // account. Pending purchases are included; the caller must check each state before
        // granting.
        a.second = c.account;
        return a;
      },
      [done = std::move(done)](const Answer& a) { done(a.first, a.second); });
}

void SandboxBilling::BeginFrame() {
  Core& c = *core_;
  // Reachability is asked here, on the main thread, and passed on through the atomic, so worker
  // tasks never touch the device object.
  c.online.store(c.engine.device().Reachability() != NetworkReachability::NotReachable, std::memory_order_release);
  // A service that goes away while connected drops the connection, as a phone's does.
  const bool unavailable = c.config->Read([](const SandboxSettings& s) { return s.billing.unavailable; });
  // Waits while an answer to StartConnection is still on its way. Otherwise the drop could be
  // heard first: BillingConnection would skip its new try because one is under way, and the late
  // Ok would then mark it as connected.
  if (c.connected.load() && !c.connecting && unavailable) {
    // Cleared at once, so the next frame does not report the same drop again.
    c.connected.store(false, std::memory_order_release);
    Log("sandbox billing: the billing service became unavailable; disconnected");
    std::weak_ptr<Core> weak = core_;
    c.PostMain([weak] {
      auto self = weak.lock();
      if (self && self->disconnected) self->disconnected();
    });
  }
  // Comes after the checks above, so the flags are fresh when the worker is moved on to this
  // frame's time.
  c.worker.Advance(c.engine.time().realTime);
}

std::optional<PurchaseSheetView> SandboxBilling::Sheet() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  // Returns a copy, as the sheet may be taken down as soon as the lock is released.
  return core_->sheet;
}

SandboxBillingState SandboxBilling::State() const {
  SandboxBillingState s;
  const BillingSandboxSettings settings = core_->Settings();
  s.connected = core_->connected.load();
  s.unavailable = settings.unavailable;
  s.accountFile = core_->accountFile;
  // The catalogue comes from the settings copy and needs no lock. The account, sheet and flow
  // count below are taken under one lock, so they belong to the same moment.
  for (const auto& [id, p] : settings.products) s.catalogue.push_back({id, p.title, p.price, p.type});
  std::lock_guard<std::mutex> lock(core_->mutex);
  s.account = core_->account;
  s.sheet = core_->sheet;
  s.flowsStarted = core_->flowsStarted;
  return s;
}

// The reference is good only as long as this service lives.
SandboxWorker& SandboxBilling::worker() { return core_->worker; }

}  // namespace marksman::platform
