// Purchases through the real program: every way a purchase ends on every
// product of the menu's shop, a purchase update delivered twice, a kill
// between the purchase and its grant, and a restore on a fresh save.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "progress/saved_keys.h"

namespace marksman {
namespace {

// Runs the built game as a child process and checks what it reports about purchases. The fixture
// gives each test a folder, Sandbox writes the store settings there, and Marksman writes the
// script, runs the binary and returns its exit status with one parsed JSON object per dump. Int,
// Tokens and Title then read single facts from a dump. The store's account file lies beside the
// save folders and not inside them, so it outlasts a run and is shared by saves; the kill and
// restore tests depend on that. A status of -1 means the child did not exit normally.
struct ProgramRun {
  int status = -1;
  std::vector<nlohmann::json> dumps;
};

class PurchasesDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep tests that run at the same time out of each
    // other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("mk-purchases-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  /// The shipped sandbox file with the store's account kept in the test's folder and `billing` over it.
  std::filesystem::path Sandbox(const nlohmann::json& billing = nlohmann::json::object()) {
    std::ifstream in(std::filesystem::path(MARKSMAN_SOURCE_DIR) / "data" / "sandbox.json");
    nlohmann::json s = nlohmann::json::parse(in);
    s["billing"]["service"]["account"] = (dir_ / "account.json").string();
    s["billing"]["service"]["delay"] = 0.1;
    // Merged last so that the caller's values win. The merge goes key by key, so a patch with only
    // `unavailable` under `service` keeps the account path and the delay set above, whereas a null
    // would delete the key it stands for.
    s["billing"].merge_patch(billing);
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is returned. A later call overwrites the same file but leaves the account alone.
    std::ofstream(dir_ / "sandbox.json") << s.dump();
    return dir_ / "sandbox.json";
  }
  ProgramRun Marksman(const std::string& script, const std::filesystem::path& sandbox, const std::string& save = "save",
                      const std::string& extra = "") {
    std::ofstream(dir_ / "script.txt") << script;
    // Standard output is captured for the dumps, while errors are appended to one file, so Stderr
    // covers all runs of a test. Arguments are joined without quoting, so paths must hold no
    // spaces.
    const std::string cmd = std::string(MARKSMAN_BINARY) + " --headless --ad-consent non-personalised --save-dir " + (dir_ / save).string() +
                            " --sandbox " + sandbox.string() + " " + extra + " --script " + (dir_ / "script.txt").string() +
                            " 2>>" + (dir_ / "stderr.txt").string();
    ProgramRun r;
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 8192> buf{};
    while (p && fgets(buf.data(), buf.size(), p)) out += buf.data();
    // pclose waits for the child and returns a raw wait status, which has to be unpacked before it
    // can be compared with an exit code.
    const int raw = p ? pclose(p) : -1;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      // Lines that do not start with a brace are passed over as ordinary output; one that does
      // must be valid JSON, or parse throws.
      if (!line.empty() && line[0] == '{') r.dumps.push_back(nlohmann::json::parse(line));
    }
    return r;
  }
  std::string Stderr() {
    std::ifstream in(dir_ / "stderr.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    // Keeps the last 3000 characters: a log of 5000 is cut to start at 2000. A text searched for
    // in the result must lie within that tail.
    return ss.str().substr(ss.str().size() > 3000 ? ss.str().size() - 3000 : 0);
  }
  std::filesystem::path dir_;
};

// Into the menu's shop once the store has answered.
constexpr const char* kOpenShop = "wait-scene MainMenu\nwait 6\npress OpenShop\nwait 0.5\n";

// A key the save does not hold reads as 0, the same as a stored 0.
int Int(const nlohmann::json& dump, const char* key) { return dump["store"].value(key, 0); }
int Tokens(const nlohmann::json& dump) {
  int n = 0;
  // rfind with position 0 can match only at the start, which makes it a prefix test; each matching
  // key records one purchase token.
  for (const auto& [key, value] : dump["store"].items()) n += key.rfind(keys::kPurchasePrefix, 0) == 0 ? 1 : 0;
  return n;
}
std::string Title(const nlohmann::json& dump) {
  // The title is read only while the panel is among the active objects, so a closed panel gives ""
  // whatever text it last held.
  return dump["active"].dump().find("\"infoPanel\"") != std::string::npos ? dump["texts"].value("titleText", "") : "";
}

struct OutcomeCase {
  const char* name;
  nlohmann::json product;  ///< over each product's settings
  nlohmann::json service;
  bool sheet;              ///< the purchase sheet comes up and is answered BUY
  const char* extra;       ///< script lines before the purchases
  bool granted;
  const char* firstTitle;  ///< the information panel just after BUY ("" none, nullptr: the grant's)
};

// Coins first: unlocking all levels leaves the shop for the level grid.
constexpr std::array<const char*, 5> kProducts{"coins_200", "coins_500", "coins_1200", "remove_ads", "unlock_all_levels"};
constexpr std::array<const char*, 5> kGrantTitles{"CONGRATS", "CONGRATS", "CONGRATS", "ADS REMOVED", "ALL LEVELS UNLOCKED"};
// Running totals in the order of kProducts, from a starting balance of 100: 100 + 200 = 300, + 500
// = 800, + 1200 = 2000, and the last two products add no coins. The three arrays share their index
// and must be changed together.
constexpr std::array<int, 5> kCoinsAfter{300, 800, 2000, 2000, 2000};

TEST_F(PurchasesDriver, EachOutcomeOnEachProductGrantsOnlyWhatWasPaidForAndOnlyOnce) {
  const OutcomeCase cases[] = {
      {"purchased", {{"outcome", "purchased"}}, nullptr, true, "", true, nullptr},
      {"pending then purchased", {{"outcome", "pending"}, {"pending-seconds", 1.5}}, nullptr, true, "", true,
       "PAYMENT PENDING"},
      {"cancelled", {{"outcome", "cancelled"}}, nullptr, true, "", false, ""},
      {"failed", {{"outcome", "failed"}}, nullptr, true, "", false, "INFO"},
      {"already owned", {{"outcome", "already-owned"}}, nullptr, false, "", true, nullptr},
      {"service unavailable", nlohmann::json::object(), {{"unavailable", true}}, false, "", false, "NETWORK ERROR"},
      {"offline", nlohmann::json::object(), nullptr, false, "offline on\nwait 0.5\n", false, "NETWORK ERROR"},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json billing;
    for (const char* id : kProducts) billing[id] = c.product;
    // Skipped when null, because merging a null would remove the service settings and the account
    // path with them.
    if (!c.service.is_null()) billing["service"] = c.service;
    std::string script = std::string(kOpenShop) + c.extra + "dump\n";
    // Only the cancelled row has no panel to close. A null firstTitle occurs only in granted rows,
    // where the first test already decides and no string is built from it.
    const bool panel = c.granted || std::string(c.firstTitle) != "";
    for (const char* id : kProducts) {
      script += std::string("press Buy_") + id + "\n";
      // Owned, unavailable and offline purchases bring up no sheet, so the script must not try to
      // answer one.
      if (c.sheet) script += "purchase-sheet buy\n";
      // Just after the answer, then once a pending purchase has gone through.
      script += "wait 0.6\ndump\nwait 1.6\ndump\n";
      if (panel) script += "press CloseInfoPanel\nwait 0.2\n";
    }
    // The account is removed along with the save; otherwise items owned from the previous row
    // would come back in this one.
    std::filesystem::remove_all(dir_ / "save");
    std::filesystem::remove(dir_ / "account.json");
    ProgramRun r = Marksman(script, Sandbox(billing));
    ASSERT_EQ(r.status, 0) << Stderr();
    // One dump before any purchase and two per product make 11. Product i has dumps 1 + 2i and 2 +
    // 2i, so the last product, i = 4, uses 9 and 10.
    ASSERT_EQ(r.dumps.size(), 1u + 2u * kProducts.size());
    EXPECT_EQ(Int(r.dumps[0], "Total_Score"), 100);
    for (std::size_t i = 0; i < kProducts.size(); ++i) {
      SCOPED_TRACE(kProducts[i]);
      // For the pending row, which settles after 1.5 s, this dump at 0.6 s still shows PAYMENT
      // PENDING; the later one at 2.2 s shows the grant.
      const nlohmann::json& soon = r.dumps[1 + 2 * i];
      const nlohmann::json& later = r.dumps[2 + 2 * i];
      if (c.firstTitle) {
        EXPECT_EQ(Title(soon), c.firstTitle);
      }
      if (!c.granted) {
        EXPECT_EQ(Int(later, "Total_Score"), 100);
        EXPECT_EQ(Int(later, "RemoveAds"), 0);
        EXPECT_NE(Int(later, "Level"), 99);
        EXPECT_EQ(Tokens(later), 0);
        continue;
      }
      EXPECT_EQ(Title(later), kGrantTitles[i]);
      EXPECT_EQ(Int(later, "Total_Score"), kCoinsAfter[i]);
      EXPECT_EQ(Tokens(later), static_cast<int>(i + 1)) << "each purchase recorded under its token";
      // Effects add up within a run: remove_ads is index 3 and still holds at index 4, where
      // unlocking all levels sets Level to 99.
      EXPECT_EQ(Int(later, "RemoveAds"), i >= 3 ? 1 : 0);
      EXPECT_EQ(Int(later, "Level") == 99, i >= 4);
    }
    if (c.granted) {
      // Packs consumed, the two items owned and acknowledged: nothing comes back at the next start.
      const auto& account = r.dumps.back()["billing"]["account"];
      ASSERT_EQ(account.size(), 2u) << account.dump();
      for (const auto& p : account) EXPECT_TRUE(p["acknowledged"].get<bool>()) << p.dump();
    }
  }
}

TEST_F(PurchasesDriver, TheSameTokenDeliveredTwiceGrantsOnce) {
  ProgramRun r = Marksman(std::string(kOpenShop) +
                              "press Buy_coins_500\npurchase-sheet buy\nwait 1\ndump\nquit\n",
                          Sandbox({{"service", {{"duplicate-updates", true}}}}));
  ASSERT_EQ(r.status, 0) << Stderr();
  ASSERT_EQ(r.dumps.size(), 1u);
  // 100 + 500 = 600; granting the repeated update as well would give 1100.
  EXPECT_EQ(Int(r.dumps[0], "Total_Score"), 600);
  EXPECT_EQ(Tokens(r.dumps[0]), 1);
  EXPECT_NE(Stderr().find("delivering the same purchase update again"), std::string::npos) << "the case happened";
}

TEST_F(PurchasesDriver, AKillBetweenPurchaseAndGrantIsGrantedOnceAtTheNextStart) {
  ProgramRun killed = Marksman(std::string(kOpenShop) + "press Buy_coins_1200\npurchase-sheet buy\nwait 2\ndump\n",
                               Sandbox({{"service", {{"kill-before-grant", true}}}}));
  // 137 is 128 + 9, the code a shell reports for a command ended by signal 9.
  EXPECT_EQ(killed.status, 137) << Stderr();
  EXPECT_TRUE(killed.dumps.empty()) << "stopped before the grant";
  const std::string next = "wait-scene MainMenu\nwait 4\ndump\nquit\n";
  // The settings are written again without the kill switch, but save and account are those of the
  // killed run. The unconsumed purchase is found there and granted: 100 + 1200 = 1300.
  ProgramRun again = Marksman(next, Sandbox());
  ASSERT_EQ(again.status, 0) << Stderr();
  ASSERT_EQ(again.dumps.size(), 1u);
  EXPECT_EQ(Int(again.dumps[0], "Total_Score"), 1300);
  EXPECT_EQ(again.dumps[0]["billing"]["account"].size(), 0u) << "consumed once granted";
  // A third start finds the account empty, so the balance has to stay at 1300.
  ProgramRun third = Marksman(next, Sandbox());
  ASSERT_EQ(third.dumps.size(), 1u);
  EXPECT_EQ(Int(third.dumps[0], "Total_Score"), 1300) << "granted once";
}

TEST_F(PurchasesDriver, ARestoreOnAFreshSaveBringsBackRemoveAdsAndUnlockAll) {
  ProgramRun bought = Marksman(std::string(kOpenShop) +
                                   "press Buy_remove_ads\npurchase-sheet buy\nwait 1\npress CloseInfoPanel\n"
                                   "press Buy_unlock_all_levels\npurchase-sheet buy\nwait 1\ndump\nquit\n",
                               Sandbox());
  ASSERT_EQ(bought.status, 0) << Stderr();
  ASSERT_EQ(bought.dumps.size(), 1u);
  EXPECT_EQ(Int(bought.dumps[0], "RemoveAds"), 1);
  EXPECT_EQ(Int(bought.dumps[0], "Level"), 99);

  // A save folder not used before stands for a new installation, while the account file still
  // holds both owned items. Both are granted again and recorded under their two tokens.
  ProgramRun fresh = Marksman("wait-scene MainMenu\nwait 4\ndump\nquit\n", Sandbox(), "new-install");
  ASSERT_EQ(fresh.status, 0) << Stderr();
  ASSERT_EQ(fresh.dumps.size(), 1u);
  EXPECT_EQ(Int(fresh.dumps[0], "RemoveAds"), 1);
  EXPECT_EQ(Int(fresh.dumps[0], "Level"), 99);
  EXPECT_EQ(Int(fresh.dumps[0], "Total_Score"), 100) << "only what was bought comes back";
  EXPECT_EQ(Tokens(fresh.dumps[0]), 2);
}

}  // namespace
}  // namespace marksman
