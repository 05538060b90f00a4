/*
 * Checks how sandbox settings are changed one at a time and how they are loaded from JSON. Apply
 * takes a network, a kind, a field and a value as text, and answers with an empty string on
 * success or an error message on refusal. Parsing and loading return usable settings even for bad
 * input, so their complaints are looked for in the recent log instead. That log is shared by the
 * tests in this process, which is why it is cleared before lines are searched.
 */
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/online/sandbox_settings.h"

namespace marksman::platform {
namespace {

TEST(SandboxSettings, AppliesEachAddressedSetting) {
  SandboxSettings s;
  EXPECT_EQ(s.Apply("admob", "banner", "fill", "0.25"), "");
  EXPECT_EQ(s.Apply("facebook", "interstitial", "latency", "2"), "");
  EXPECT_EQ(s.Apply("unity", "rewarded", "failure", "No ads today"), "");
  EXPECT_EQ(s.Apply("unity", "init", "outcome", "failed"), "");
  EXPECT_EQ(s.Apply("unity", "init", "error", "AD_BLOCKER_DETECTED"), "");
  // The list is split at the comma and the space after it is trimmed, giving "A" and "B".
  EXPECT_EQ(s.Apply("unity", "rewarded", "units", "A, B"), "");
  EXPECT_EQ(s.Apply("creative", "any", "auto-close", "on"), "");
  EXPECT_EQ(s.Apply("firebase", "fetch", "outcome", "throttled"), "");
  EXPECT_EQ(s.Apply("firebase", "fetch", "throttled-until", "2027-03-04T05:06:07"), "");
  EXPECT_EQ(s.Apply("firebase", "dependencies", "status", "UnavailableOther"), "");
  EXPECT_EQ(s.Apply("firebase", "remote", "Ads_Priority", "2"), "");

  EXPECT_DOUBLE_EQ(s.kind(SandboxNetwork::AdMob, SandboxAdKind::Banner).fill, 0.25);
  // The text name "facebook" addresses the AudienceNetwork entry.
  EXPECT_DOUBLE_EQ(s.kind(SandboxNetwork::AudienceNetwork, SandboxAdKind::Interstitial).latency, 2.0);
  EXPECT_EQ(s.kind(SandboxNetwork::UnityAds, SandboxAdKind::Rewarded).failure, "No ads today");
  EXPECT_FALSE(s.network(SandboxNetwork::UnityAds).init.succeed);
  EXPECT_EQ(s.network(SandboxNetwork::UnityAds).init.error, "AD_BLOCKER_DETECTED");
  EXPECT_EQ(s.unityRewardedUnits, (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(s.creative.autoClose);
  EXPECT_EQ(s.firebase.fetch, FetchOutcome::Throttled);
  EXPECT_EQ(s.firebase.throttledUntil, (DateTime{2027, 3, 4, 5, 6, 7}));
  EXPECT_EQ(s.firebase.dependencies, DependencyStatus::UnavailableOther);
  EXPECT_EQ(s.firebase.remote.at("Ads_Priority"), "2");
  // The word "none" removes a remote key instead of being stored as its value, so the key is then
  // missing altogether.
  EXPECT_EQ(s.Apply("firebase", "remote", "Ads_Priority", "none"), "");
  EXPECT_EQ(s.firebase.remote.count("Ads_Priority"), 0u);
}

// Every case starts from fresh settings, so one refusal can't hide the effect of another. The rows
// cover values out of range, values of the wrong type, and unknown fields, kinds and networks.
TEST(SandboxSettings, RefusesBadSettingsAndKeepsTheOldValue) {
  struct Case {
    const char* network;
    const char* kind;
    const char* field;
    const char* value;
  };
  const Case cases[] = {
      {"admob", "banner", "fill", "1.5"},      {"admob", "banner", "fill", "lots"},
      {"admob", "banner", "latency", "-1"},    {"admob", "banner", "colour", "red"},
      {"admob", "popup", "fill", "1"},         {"myspace", "banner", "fill", "1"},
      {"unity", "init", "outcome", "perhaps"}, {"unity", "init", "error", "OOPS"},
      {"firebase", "fetch", "outcome", "ok"},  {"firebase", "fetch", "throttled-until", "soon"},
      {"firebase", "dependencies", "status", "Fine"}, {"creative", "any", "auto-close", "maybe"},
  };
  for (const auto& c : cases) {
    SandboxSettings s;
    std::string error = s.Apply(c.network, c.kind, c.field, c.value);
    EXPECT_FALSE(error.empty()) << c.network << " " << c.kind << " " << c.field << " " << c.value;
    // The default fill is 1.0, so a refused "1.5" or "lots" must leave exactly that behind, not a
    // clamped or half-parsed number.
    EXPECT_DOUBLE_EQ(s.kind(SandboxNetwork::AdMob, SandboxAdKind::Banner).fill, 1.0);
  }
}

TEST(SandboxSettings, AFileWithBadPartsKeepsTheGoodOnesAndSaysWhichAreBad) {
  ClearRecentLog();
  // Good and bad values sit side by side in one object: fill 0 must be taken, while latency "slow"
  // is skipped and keeps its default of 0.5.
  auto s = ParseSandboxSettings(R"({"seed": 9, "admob": {"banner": {"fill": 0, "latency": "slow"}},
                                   "firebase": {"remote": {"Ads_Priority": 3, "Menu_Ads": false}}})",
                                "test.json");
  EXPECT_EQ(s.seed, 9u);
  EXPECT_DOUBLE_EQ(s.kind(SandboxNetwork::AdMob, SandboxAdKind::Banner).fill, 0.0);
  EXPECT_DOUBLE_EQ(s.kind(SandboxNetwork::AdMob, SandboxAdKind::Banner).latency, 0.5);
  // Remote values are held as text, so the JSON number 3 becomes "3" and false becomes "false".
  EXPECT_EQ(s.firebase.remote.at("Ads_Priority"), "3");
  EXPECT_EQ(s.firebase.remote.at("Menu_Ads"), "false");
  auto log = RecentLog(5);
  ASSERT_FALSE(log.empty());
  // The newest line is at the back, and it must name both the source and the dotted path of the
  // bad setting.
  EXPECT_NE(log.back().find("test.json: \"admob.banner.latency\""), std::string::npos) << log.back();

  // Text that isn't JSON at all gives the defaults plus a log line, as does the unreadable path
  // below, where the seed stays 1.
  auto broken = ParseSandboxSettings("{ not json", "broken.json");
  EXPECT_DOUBLE_EQ(broken.kind(SandboxNetwork::AdMob, SandboxAdKind::Banner).fill, 1.0);
  EXPECT_NE(RecentLog(1).back().find("broken.json is not valid JSON"), std::string::npos);

  auto missing = LoadSandboxSettings("/nonexistent/sandbox.json");
  EXPECT_EQ(missing.seed, 1u);
  EXPECT_NE(RecentLog(1).back().find("cannot read /nonexistent/sandbox.json"), std::string::npos);
}

TEST(SandboxSettings, TheShippedFileIsClean) {
  ClearRecentLog();
  auto s = LoadSandboxSettings(std::filesystem::path(MARKSMAN_SOURCE_DIR) / "data" / "sandbox.json");
  for (const auto& line : RecentLog(50)) EXPECT_EQ(line.find("sandbox:"), std::string::npos) << line;
  // Adding or removing a remote key in data/sandbox.json means changing this count too.
  EXPECT_EQ(s.firebase.remote.size(), 8u);
}

}  // namespace
}  // namespace marksman::platform
