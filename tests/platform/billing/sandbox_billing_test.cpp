// The billing client against the sandbox store: every way a purchase ends,
// connecting with retries, acknowledging and consuming, the account that a
// new install finds again, and callbacks that always arrive on the main thread.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/billing/billing_connection.h"
#include "platform/billing/sandbox_billing.h"
#include "platform/online/sandbox_fixture.h"

namespace marksman::platform::testing {
namespace {

// Sets up one product of each type, so a test can set an item that stays owned against a pack that
// can be consumed. Apply answers with an empty string when it takes a setting and with something
// else when it refuses, so each check also catches a misspelt key.
SandboxSettings StoreSettings() {
  SandboxSettings s = FastSandbox();
  // Well under the 0.5 s that Connect, Buy and Owned run the world for, so one run is enough for
  // an answer to arrive.
  s.billing.delay = 0.1;
  EXPECT_EQ(s.billing.Apply("remove_ads", "type", "nonconsumable"), "");
  EXPECT_EQ(s.billing.Apply("remove_ads", "price", "$2.99"), "");
  EXPECT_EQ(s.billing.Apply("coins_200", "type", "consumable"), "");
  EXPECT_EQ(s.billing.Apply("coins_200", "price", "$0.99"), "");
  // Matters only to a test that sets the outcome to pending; it must outlast the 0.8 s that test
  // runs between answering the sheet and checking the refused consume.
  EXPECT_EQ(s.billing.Apply("coins_200", "pending-seconds", "1"), "");
  return s;
}

// A sandbox engine with a connected billing client and every update it heard.
struct StoreWorld {
  // The listener is set before anything connects, so no update is missed. It captures this, so a
  // StoreWorld has to stay where it was built.
  explicit StoreWorld(SandboxSettings settings = StoreSettings(), EngineConfig config = {})
      : world(std::move(settings), config), billing(*world.services.billing) {
    mainThread = std::this_thread::get_id();
    billing.SetPurchasesUpdatedListener([this](const PurchasesUpdate& u) {
      EXPECT_EQ(std::this_thread::get_id(), mainThread) << "updates reach the game on the main thread";
      updates.push_back(u);
    });
  }
  // True only if an answer came within the run and was ok; no answer at all leaves the optional
  // empty and counts as a failure. The callback writes to a local, so it has to arrive before this
  // returns.
  bool Connect() {
    std::optional<BillingResult> result;
    billing.StartConnection([&](const BillingResult& r) { result = r; });
    world.Run(0.5);
    return result && result->ok();
  }
  /// Launches a flow and answers the sheet (no answer for outcomes without one).
  void Buy(const std::string& id, std::optional<PurchaseSheetAction> answer = PurchaseSheetAction::Buy) {
    billing.LaunchBillingFlow(id);
    world.Run(0.5);
    // The first run gives the sheet time to come up. If the flow ended without one, the answer is
    // dropped without failing here, and the caller sees the ending in updates.
    if (answer && billing.Sheet()) {
      EXPECT_EQ(billing.Act(*answer), PurchaseSheetResult::Done);
      world.Run(0.5);
    }
  }
  // Asks the store afresh instead of reading updates, so it also shows purchases this world never
  // heard about. A query that fails or stays unanswered gives no purchases, and only the failed
  // one is reported here.
  std::vector<Purchase> Owned() {
    std::vector<Purchase> out;
    billing.QueryPurchases([&](const BillingResult& r, const std::vector<Purchase>& p) {
      EXPECT_TRUE(r.ok()) << r.message;
      out = p;
    });
    world.Run(0.5);
    return out;
  }
  // Must stay declared before billing: members are initialised in this order, and the reference is
  // bound to a service that world owns.
  SandboxEngine world;
  SandboxBilling& billing;
  std::thread::id mainThread;
  // In order of arrival. Tests read the first entries by index and the latest with back(), so an
  // extra update shifts what they look at.
  std::vector<PurchasesUpdate> updates;
};

TEST(SandboxBilling, ProductsComeWithTheirPricesAndUnknownIdsAreLeftOut) {
  StoreWorld w;
  ASSERT_TRUE(w.Connect());
  std::vector<ProductDetails> details;
  // The unknown id stands between two known ones: three are asked for, two come back, and the
  // second result has to be remove_ads with no gap left for the missing one.
  w.billing.QueryProductDetails({"coins_200", "nothing_like_it", "remove_ads"},
                                [&](const BillingResult& r, const std::vector<ProductDetails>& d) {
                                  EXPECT_TRUE(r.ok());
                                  EXPECT_EQ(std::this_thread::get_id(), w.mainThread);
                                  details = d;
                                });
  w.world.Run(0.5);
  ASSERT_EQ(details.size(), 2u);
  EXPECT_EQ(details[0].productId, "coins_200");
  EXPECT_EQ(details[0].formattedPrice, "$0.99");
  EXPECT_EQ(details[0].type, ProductType::Consumable);
  EXPECT_EQ(details[1].productId, "remove_ads");
  EXPECT_EQ(details[1].type, ProductType::NonConsumable);
}

struct OutcomeCase {
  const char* name;
  const char* outcome;
  // Empty exactly in the rows where sheetShown is false. The loop dereferences it whenever a sheet
  // is expected, so a new row with a sheet must give an answer.
  std::optional<PurchaseSheetAction> answer;
  bool offline;
  BillingResponse expected;
  bool sheetShown;
  // What the account holds at the end, whoever put it there: the "owned elsewhere" row expects 1
  // although its flow ends in an error and its update carries no purchase.
  std::size_t ownedAfter;
};

TEST(SandboxBilling, EachWayAPurchaseEndsReachesTheListenerOnceAndOnlyAPaidOneStaysInTheAccount) {
  // The two cancelled rows take different ways to the same response: in one the player presses
  // Cancel on a sheet whose store outcome is "purchased", in the other the player presses Buy and
  // the store cancels.
  const OutcomeCase cases[] = {
      {"purchased", "purchased", PurchaseSheetAction::Buy, false, BillingResponse::Ok, true, 1},
      {"cancel button", "purchased", PurchaseSheetAction::Cancel, false, BillingResponse::UserCancelled, true, 0},
      {"cancelled in the store", "cancelled", PurchaseSheetAction::Buy, false, BillingResponse::UserCancelled, true, 0},
      {"failed", "failed", PurchaseSheetAction::Buy, false, BillingResponse::Error, true, 0},
      {"owned elsewhere", "already-owned", std::nullopt, false, BillingResponse::ItemAlreadyOwned, false, 1},
      {"offline", "purchased", std::nullopt, true, BillingResponse::NetworkError, false, 0},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SandboxSettings s = StoreSettings();
    ASSERT_EQ(s.billing.Apply("remove_ads", "outcome", c.outcome), "");
    // Set in every row but checked only where Error is expected.
    ASSERT_EQ(s.billing.Apply("remove_ads", "failure", "Card declined."), "");
    StoreWorld w(s);
    ASSERT_TRUE(w.Connect());
    // Only after connecting, so that the network error comes from the flow and not from the
    // connection.
    if (c.offline) w.world.engine->device().SetOfflineOverride(true);
    w.billing.LaunchBillingFlow("remove_ads");
    w.world.Run(0.5);
    EXPECT_EQ(w.billing.Sheet().has_value(), c.sheetShown);
    if (c.sheetShown) {
      EXPECT_EQ(w.billing.Sheet()->price, "$2.99");
      EXPECT_TRUE(w.updates.empty()) << "nothing is decided while the sheet is up";
      w.billing.Act(*c.answer);
      w.world.Run(0.5);
    }
    ASSERT_EQ(w.updates.size(), 1u);
    const PurchasesUpdate& u = w.updates[0];
    EXPECT_EQ(u.result.response, c.expected) << u.result.message;
    EXPECT_EQ(u.productId, "remove_ads");
    if (c.expected == BillingResponse::Error) {
      EXPECT_EQ(u.result.message, "Card declined.");
    }
    EXPECT_EQ(u.purchases.size(), c.expected == BillingResponse::Ok ? 1u : 0u);
    // Owned expects its query to succeed, so the device goes back online before the account is
    // read.
    w.world.engine->device().SetOfflineOverride(false);
    w.world.Run(0.1);
    EXPECT_EQ(w.Owned().size(), c.ownedAfter);
  }
}

TEST(SandboxBilling, APendingPurchaseGoesThroughLaterWithTheSameToken) {
  SandboxSettings s = StoreSettings();
  ASSERT_EQ(s.billing.Apply("coins_200", "outcome", "pending"), "");
  StoreWorld w(s);
  ASSERT_TRUE(w.Connect());
  w.Buy("coins_200");
  ASSERT_EQ(w.updates.size(), 1u);
  ASSERT_EQ(w.updates[0].purchases.size(), 1u);
  const Purchase pending = w.updates[0].purchases[0];
  EXPECT_EQ(pending.state, PurchaseState::Pending);
  // Left empty until the callback runs, so the test can tell a refusal from no answer at all.
  std::optional<BillingResult> early;
  w.billing.Consume(pending.purchaseToken, [&](const BillingResult& r) { early = r; });
  w.world.Run(0.3);
  ASSERT_TRUE(early);
  EXPECT_FALSE(early->ok()) << "a pending purchase is not paid yet: nothing to consume";
  // The sheet was answered 0.5 s before Buy returned, and 0.3 s more went by above: 0.8 s, still
  // under the pending second. This run takes it to 1.8 s, so the purchase has gone through.
  w.world.Run(1.0);
  ASSERT_EQ(w.updates.size(), 2u);
  ASSERT_EQ(w.updates[1].purchases.size(), 1u);
  EXPECT_EQ(w.updates[1].purchases[0].state, PurchaseState::Purchased);
  EXPECT_EQ(w.updates[1].purchases[0].purchaseToken, pending.purchaseToken);
}

TEST(SandboxBilling, AConsumedPackCanBeBoughtAgainWhileAnOwnedItemCannot) {
  StoreWorld w;
  ASSERT_TRUE(w.Connect());
  w.Buy("remove_ads");
  w.Buy("coins_200");
  ASSERT_EQ(w.updates.size(), 2u);
  const std::string itemToken = w.updates[0].purchases.at(0).purchaseToken;
  const std::string packToken = w.updates[1].purchases.at(0).purchaseToken;
  EXPECT_NE(itemToken, packToken);

  // No sheet is expected for something already owned, so there is nothing to answer.
  w.Buy("coins_200", std::nullopt);
  EXPECT_EQ(w.updates.back().result.response, BillingResponse::ItemAlreadyOwned) << "not consumed yet";

  std::vector<BillingResult> answers;
  // All three requests go out before the world runs, so the second consume is made before the
  // first has been answered. The checks below rely on answers coming back in the order of the
  // calls.
  w.billing.Consume(packToken, [&](const BillingResult& r) { answers.push_back(r); });
  w.billing.Acknowledge(itemToken, [&](const BillingResult& r) { answers.push_back(r); });
  w.billing.Consume(packToken, [&](const BillingResult& r) { answers.push_back(r); });
  w.world.Run(0.5);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_TRUE(answers[0].ok());
  EXPECT_TRUE(answers[1].ok());
  EXPECT_EQ(answers[2].response, BillingResponse::ItemNotOwned) << "a token is consumed once";

  auto owned = w.Owned();
  ASSERT_EQ(owned.size(), 1u);
  EXPECT_TRUE(owned[0].acknowledged);
  w.Buy("remove_ads", std::nullopt);
  EXPECT_EQ(w.updates.back().result.response, BillingResponse::ItemAlreadyOwned);
  w.Buy("coins_200");
  EXPECT_EQ(w.updates.back().result.response, BillingResponse::Ok);
  EXPECT_NE(w.updates.back().purchases.at(0).purchaseToken, packToken) << "every purchase has a token of its own";
}

TEST(SandboxBilling, OneFlowAtATime) {
  StoreWorld w;
  ASSERT_TRUE(w.Connect());
  // No run between the two launches, so the second meets a flow still under way. The only update
  // belongs to the second; the first is silent because its sheet is still waiting for an answer.
  w.billing.LaunchBillingFlow("remove_ads");
  w.billing.LaunchBillingFlow("coins_200");
  w.world.Run(0.5);
  ASSERT_EQ(w.updates.size(), 1u);
  EXPECT_EQ(w.updates[0].result.response, BillingResponse::DeveloperError);
  EXPECT_EQ(w.updates[0].productId, "coins_200");
  ASSERT_TRUE(w.billing.Sheet());
  EXPECT_EQ(w.billing.Sheet()->productId, "remove_ads") << "the first flow goes on";
}

TEST(SandboxBilling, AnUnavailableServiceIsRetriedWithGrowingWaitsUntilItAnswers) {
  SandboxSettings s = StoreSettings();
  ASSERT_EQ(s.billing.Apply("service", "unavailable", "on"), "");
  StoreWorld w(s);
  // Takes the place of StoreWorld::Connect here, since that makes a single attempt and this one is
  // to be seen retrying.
  BillingConnection connection(w.billing);
  int connectedCalls = 0;
  connection.Connect([&] { ++connectedCalls; });
  // World::Run would not do: the connection has to be ticked with the engine's real time after
  // each frame for its retries to come due. Half a second is 30 frames.
  auto runTicking = [&](double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      w.world.engine->Frame();
      connection.Tick(w.world.engine->time().realTime);
    }
  };
  runTicking(0.5);
  EXPECT_FALSE(connection.connected());
  EXPECT_EQ(connection.lastResult().response, BillingResponse::ServiceUnavailable);
  runTicking(4.0);  // tries at about 0, 1.1 and 3.2 s
  EXPECT_EQ(connection.attempts(), 3);
  // Launched while disconnected: the refusal comes through the listener like any other ending. A
  // count of one also shows that the failed connection tries sent no updates.
  w.billing.LaunchBillingFlow("remove_ads");
  runTicking(0.5);
  ASSERT_EQ(w.updates.size(), 1u);
  EXPECT_EQ(w.updates[0].result.response, BillingResponse::ServiceUnavailable);

  // The world took its own copy of the settings, so changing s now would not reach it; a live
  // change goes through the config service.
  w.world.services.config->Apply("billing", "service", "unavailable", "off");
  // Long enough for the next retry, whose wait has grown past the earlier ones of about 1 and 2 s.
  runTicking(5.0);
  EXPECT_TRUE(connection.connected());
  EXPECT_EQ(connectedCalls, 1);

  // The service going away drops the connection; it comes back when the service does.
  w.world.services.config->Apply("billing", "service", "unavailable", "on");
  runTicking(0.5);
  EXPECT_FALSE(connection.connected());
  w.world.services.config->Apply("billing", "service", "unavailable", "off");
  runTicking(3.0);
  EXPECT_TRUE(connection.connected());
  // The callback runs once for each connection made, so whatever is hung on it must bear being run
  // again after a drop.
  EXPECT_EQ(connectedCalls, 2);
}

// Gives each test a folder of its own for the account file, so that several worlds in one test can
// share an account while tests do not.
class SandboxBillingAccount : public ::testing::Test {
 protected:
  void SetUp() override {
    // A death test's child runs the test again from the start: it takes the parent's folder.
    if (const char* parent = std::getenv("MK_BILLING_TEST_DIR")) {
      dir_ = parent;
      // Leaves before the folder is wiped and made anew, since the parent reads what the child
      // wrote there.
      return;
    }
    // The process id keeps test runs going on at the same time apart, and the test's name keeps
    // tests within one process apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("mk-billing-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Each call names the same file, so two worlds built from two calls act as two installs on one
  // account.
  SandboxSettings WithAccount() {
    SandboxSettings s = StoreSettings();
    EXPECT_EQ(s.billing.Apply("service", "account", (dir_ / "account.json").string()), "");
    return s;
  }
  std::filesystem::path dir_;
};

TEST_F(SandboxBillingAccount, ANewInstallFindsWhatTheAccountBoughtAndANewPurchaseGetsANewToken) {
  std::string token;
  {
    // The inner scope destroys the first world before the second is built, so the purchase can
    // reach the second only through the account file.
    StoreWorld first(WithAccount());
    ASSERT_TRUE(first.Connect());
    first.Buy("remove_ads");
    token = first.updates.at(0).purchases.at(0).purchaseToken;
  }
  StoreWorld second(WithAccount());
  ASSERT_TRUE(second.Connect());
  auto owned = second.Owned();
  ASSERT_EQ(owned.size(), 1u);
  EXPECT_EQ(owned[0].purchaseToken, token);
  EXPECT_FALSE(owned[0].acknowledged) << "never granted: it keeps coming back";
  second.Buy("coins_200");
  EXPECT_NE(second.updates.at(0).purchases.at(0).purchaseToken, token);
}

TEST_F(SandboxBillingAccount, ADamagedAccountIsKeptAsideAndAnEmptyOneStarts) {
  // The text breaks off in the middle of an object, so it cannot be parsed. The stream is a
  // temporary, closed at the end of this statement, so the file is complete before the store opens
  // it.
  std::ofstream(dir_ / "account.json") << "{\"purchases\": [{\"productId\": 5";
  StoreWorld w(WithAccount());
  ASSERT_TRUE(w.Connect());
  EXPECT_TRUE(w.Owned().empty());
  EXPECT_TRUE(std::filesystem::exists(dir_ / "account.json.damaged"));
  // Buying afterwards shows that the fresh account can be used, not just that it reads as empty.
  w.Buy("remove_ads");
  EXPECT_EQ(w.Owned().size(), 1u);
}

TEST_F(SandboxBillingAccount, KillBeforeGrantStopsTheGameAfterThePurchaseIsKept) {
  // In this style the child is a new run of the test program that goes through this test from the
  // start, SetUp included, which is why the folder is handed over in the environment.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SandboxSettings s = WithAccount();
  ASSERT_EQ(s.billing.Apply("service", "kill-before-grant", "on"), "");
  ::setenv("MK_BILLING_TEST_DIR", dir_.c_str(), 1);
  // The child is to end inside Buy with the status for a kill. If it gets through, _Exit(0) gives
  // another status and the check fails. Either way it ends without TearDown, so the account file
  // is still there for the parent.
  EXPECT_EXIT(
      {
        StoreWorld w(s);
        w.Connect();
        w.Buy("remove_ads");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(kKilledBeforeGrantStatus), "");
  ::unsetenv("MK_BILLING_TEST_DIR");
  // Changing s is enough here, because the next world is built from it afterwards.
  s.billing.killBeforeGrant = false;
  StoreWorld after(s);
  ASSERT_TRUE(after.Connect());
  // This world bought nothing itself, so what it finds was written to the account before the child
  // stopped.
  auto owned = after.Owned();
  ASSERT_EQ(owned.size(), 1u);
  EXPECT_EQ(owned[0].productId, "remove_ads");
}

TEST(SandboxBillingSettings, TheSectionOfTheSandboxFileFillsTheCatalogueAndBadEntriesAreRefused) {
  SandboxSettings s = ParseSandboxSettings(R"({"billing": {
      "service": {"delay": 0.5, "unavailable": true},
      "remove_ads": {"title": "No Ads", "price": "1,99 €", "type": "nonconsumable", "outcome": "pending"},
      "coins_x": {"type": "gold", "price": "$5"}}})",
                                           "test.json");
  EXPECT_DOUBLE_EQ(s.billing.delay, 0.5);
  EXPECT_TRUE(s.billing.unavailable);
  ASSERT_EQ(s.billing.products.count("remove_ads"), 1u);
  const SandboxProduct& p = s.billing.products.at("remove_ads");
  EXPECT_EQ(p.price, "1,99 €");
  EXPECT_EQ(p.type, ProductType::NonConsumable);
  EXPECT_EQ(p.outcome, SandboxPurchaseOutcome::Pending);
  // Only the bad entry is refused: the product itself stays in the catalogue.
  EXPECT_EQ(s.billing.products.at("coins_x").type, ProductType::Consumable) << "a bad type keeps the default";

  EXPECT_NE(s.billing.Apply("new_thing", "outcome", "maybe"), "");
  EXPECT_EQ(s.billing.products.count("new_thing"), 0u) << "a refused setting adds no product";
  EXPECT_NE(s.billing.Apply("service", "delay", "-1"), "");
  EXPECT_NE(s.billing.Apply("service", "colour", "red"), "");
  // Here "remove" is not a property of the product: it takes the whole entry out of the catalogue,
  // as the count of 0 shows.
  EXPECT_EQ(s.billing.Apply("remove_ads", "remove", "on"), "");
  EXPECT_EQ(s.billing.products.count("remove_ads"), 0u);

  // Found from the source folder, so the test does not depend on the directory it is run from.
  // Renaming one of these ids in the data file fails here.
  SandboxSettings shipped = LoadSandboxSettings(std::filesystem::path(MARKSMAN_SOURCE_DIR) / "data" / "sandbox.json");
  for (const char* id : {"remove_ads", "unlock_all_levels", "coins_200", "coins_500", "coins_1200"}) {
    EXPECT_EQ(shipped.billing.products.count(id), 1u) << id;
  }
}

}  // namespace
}  // namespace marksman::platform::testing
