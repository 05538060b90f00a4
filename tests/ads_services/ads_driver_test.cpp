// The advertising layer through the real program: the driver's sandbox and
// ad-creative commands, the "ads" dump key, --sandbox and --analytics.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "platform/online/sandbox_fixture.h"

namespace marksman {
namespace {

// The status is the raw value from pclose, so a test reads an exit code other than zero through
// WEXITSTATUS. It stays -1 when the shell could not be started.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::vector<nlohmann::json> dumps;
};

// Each test works in its own directory, named after the process id and the test, so tests running
// at the same time do not share a save or a stderr file.
class AdsDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("mk-ads-driver-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so what an earlier run left under the same name is
    // cleared first. Otherwise an old save could answer the consent question or add analytics
    // events.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path Write(const std::string& name, const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is handed to the program.
    std::ofstream(dir_ / name) << text;
    return dir_ / name;
  }
  // Runs the program through the shell and waits for it to end. Runs in one test share the same
  // save directory, so a later run sees what an earlier one stored.
  ProgramRun Marksman(const std::string& args) {
    const std::string cmd = std::string(MARKSMAN_BINARY) +
                            // Runs answer the advertising choice unless they are about it.
                            (args.find("--ad-consent") == std::string::npos ? " --ad-consent non-personalised" : "") +
                            " --save-dir " + (dir_ / "save").string() + " " + args + " 2>" +
                            (dir_ / "stderr.txt").string();
    ProgramRun r;
    FILE* p = popen(cmd.c_str(), "r");
    // A dump may be longer than this buffer. fgets then returns it in pieces, which are joined in
    // r.out, and only the whole text is split into lines below.
    std::array<char, 4096> buf{};
    while (p && fgets(buf.data(), buf.size(), p)) r.out += buf.data();
    r.status = p ? pclose(p) : -1;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      // A dump is recognised by its opening brace and must fit on one line. Other output is kept
      // in r.out only, and malformed JSON throws, which fails the test.
      if (!line.empty() && line[0] == '{') r.dumps.push_back(nlohmann::json::parse(line));
    }
    return r;
  }
  // Returns the messages of the latest run only, because the redirection in Marksman truncates the
  // file each time.
  std::string Stderr() {
    std::ifstream in(dir_ / "stderr.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::filesystem::path dir_;
};

// A changed remote value is not picked up while the connection simply stays up. The script goes
// offline for 0.1 s and back to cause another fetch, which is why the priority reads 1 in the
// first dump and 3 in the second.
TEST_F(AdsDriver, ScriptsChangeTheSandboxAndSeeTheAdvertisingStateInDumps) {
  auto script = Write("s.txt", R"(offline off
wait 5
dump
sandbox firebase remote Ads_Priority 3
offline on
wait 0.1
offline off
wait 2
dump
quit
)");
  ProgramRun r = Marksman("--headless --script " + script.string());
  ASSERT_EQ(r.status, 0) << Stderr();
  ASSERT_EQ(r.dumps.size(), 2u);
  const auto& ads = r.dumps[0]["ads"];
  EXPECT_EQ(ads["isVariablesFetched"], true);
  EXPECT_EQ(ads["adsPriority"], 1);
  EXPECT_EQ(ads["isNetConnected"], true);
  EXPECT_EQ(ads["isUnityInterstitialReady"], true);
  EXPECT_EQ(ads["IsAdmobInterstitialLoaded"], true);
  EXPECT_EQ(ads["timeToLoadAds"], 3);
  EXPECT_EQ(ads["isFacebook"], true);
  EXPECT_EQ(ads["creative"], nullptr);
  ASSERT_EQ(ads["banners"].size(), 1u);
  EXPECT_EQ(ads["banners"][0]["visible"], true);
  // The next online phase fetches the changed server value.
  EXPECT_EQ(r.dumps[1]["ads"]["adsPriority"], 3);
}

// The unknown choice is the script's last line on purpose: it ends the run with status 2, but both
// dumps are already printed and can still be checked.
TEST_F(AdsDriver, TheConsentChoiceIsSavedAndEveryNetworksNextLoadsCarryIt) {
  auto script = Write("s.txt", R"(offline off
wait 5
dump
ad-consent personalised
offline on
wait 0.1
offline off
wait 5
dump
ad-consent maybe
)");
  ProgramRun r = Marksman("--headless --script " + script.string());
  EXPECT_EQ(WEXITSTATUS(r.status), 2) << "an unknown choice ends the run";
  EXPECT_NE(Stderr().find("ad-consent takes personalised, non-personalised or not-chosen, not \"maybe\""), std::string::npos)
      << Stderr();
  ASSERT_EQ(r.dumps.size(), 2u);
  const auto& before = r.dumps[0]["ads"];
  // The flag that Marksman adds does not count as the player's choice: the state still reads
  // not-chosen, while the requests go out non-personalised.
  EXPECT_EQ(before["adConsent"], "not-chosen");
  EXPECT_EQ(before["isUnderAge"], false);
  EXPECT_EQ(before["lastRequests"]["admob"]["nonPersonalized"], true) << before["lastRequests"].dump();
  const auto& after = r.dumps[1]["ads"];
  EXPECT_EQ(after["adConsent"], "personalised");
  // The save holds the choice as a number: 1 for personalised here, 2 for non-personalised in the
  // next test.
  EXPECT_EQ(r.dumps[1]["store"]["AdConsent"], 1);
  // Back online, the banner is requested again, with the player's choice.
  EXPECT_EQ(after["lastRequests"]["admob"]["nonPersonalized"], false) << after["lastRequests"].dump();
}

// Passing "ask" also keeps Marksman from adding its default answer, so the dialog really appears.
// The script has no quit: it runs to its end and the program exits with status 0.
TEST_F(AdsDriver, AFreshInstallShowsTheConsentDialogAndRequestsNothingUntilItIsAnswered) {
  auto script = Write("s.txt", R"(offline off
wait 8
dump
click AdConsentPrivacyButton
dump
click AdPrivacyBackButton
click AdConsentNonPersonalisedButton
wait 8
dump
)");
  ProgramRun r = Marksman("--headless --ad-consent ask --script " + script.string());
  auto Has = [](const nlohmann::json& list, const char* name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  EXPECT_EQ(WEXITSTATUS(r.status), 0) << Stderr();
  ASSERT_EQ(r.dumps.size(), 3u);
  const auto& asking = r.dumps[0];
  EXPECT_TRUE(Has(asking["active"], "AdConsentPanel")) << asking["active"].dump();
  EXPECT_EQ(asking["ads"]["isWaitingForConsent"], true);
  // The 8 s before this dump are longer than the 5 s in which other tests here get their
  // advertisements, so a null request shows that the network is held back and not merely slow.
  for (const char* network : {"admob", "facebook", "unity"}) {
    EXPECT_TRUE(asking["ads"]["lastRequests"][network].is_null()) << network << ": " << asking["ads"]["lastRequests"].dump();
  }
  EXPECT_TRUE(Has(r.dumps[1]["active"], "AdPrivacyText")) << r.dumps[1]["active"].dump();
  const auto& chosen = r.dumps[2];
  EXPECT_FALSE(Has(chosen["active"], "AdConsentPanel"));
  EXPECT_EQ(chosen["store"]["AdConsent"], 2);
  for (const char* network : {"admob", "facebook", "unity"}) {
    EXPECT_EQ(chosen["ads"]["lastRequests"][network]["nonPersonalized"], true) << network << ": " << chosen["ads"]["lastRequests"].dump();
  }
}

// The script closes a creative without opening one. The driver treats that as a script error and
// exits with status 2, so a mistimed script cannot pass unnoticed.
TEST_F(AdsDriver, ClosingATestCreativeWithNoneOnScreenIsAnError) {
  auto script = Write("s.txt", R"(offline off
wait 5
dump
ad-creative close
)");
  ProgramRun r = Marksman("--headless --script " + script.string());
  EXPECT_EQ(WEXITSTATUS(r.status), 2);
  EXPECT_NE(Stderr().find("no test advertisement is showing"), std::string::npos) << Stderr();
}

// The two mistakes end differently. A bad sandbox line in a script stops the run with status 2,
// while an unreadable settings file is reported and the run carries on to a normal exit.
TEST_F(AdsDriver, BadSandboxLinesAndFilesAreReportedClearly) {
  auto script = Write("s.txt", "sandbox admob banner fill lots\n");
  ProgramRun r = Marksman("--headless --script " + script.string());
  EXPECT_EQ(WEXITSTATUS(r.status), 2);
  EXPECT_NE(Stderr().find("admob banner fill must be a number from 0 to 1, not \"lots\""), std::string::npos) << Stderr();

  // The JSON stops after the first key, so the parser meets the end of the text where a value
  // should be.
  auto broken = Write("broken.json", "{\"admob\": ");
  auto quit = Write("q.txt", "wait 5\ndump\nquit\n");
  ProgramRun b = Marksman("--headless --offline --sandbox " + broken.string() + " --script " + quit.string());
  EXPECT_EQ(b.status, 0);
  EXPECT_NE(Stderr().find("broken.json is not valid JSON"), std::string::npos) << Stderr();
  ASSERT_EQ(b.dumps.size(), 1u);
  EXPECT_EQ(b.dumps[0]["ads"]["isNetConnected"], false);
}

// Both values differ from those seen without a settings file, priority 1 and menu ads on, so the
// expectations hold only if the file was really read.
TEST_F(AdsDriver, TheSandboxFileDecidesTheRemoteValues) {
  auto settings = Write("sb.json", R"({"firebase": {"remote": {"Ads_Priority": 2, "Menu_Ads": false}}})");
  auto script = Write("s.txt", "offline off\nwait 2\ndump\nquit\n");
  ProgramRun r = Marksman("--headless --sandbox " + settings.string() + " --script " + script.string());
  ASSERT_EQ(r.status, 0) << Stderr();
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_EQ(r.dumps[0]["ads"]["adsPriority"], 2);
  EXPECT_EQ(r.dumps[0]["ads"]["isMenuAds"], false);
}

TEST_F(AdsDriver, AnalyticsPrintsTheStoredEventsWithTheirTimes) {
  {
    // The events are written by an engine inside this test, using the directory that Marksman
    // passes as --save-dir. The block ends that engine before the program opens the same save.
    platform::EngineConfig config;
    config.saveDir = dir_ / "save";
    platform::testing::SandboxEngine sb(platform::testing::FastSandbox(), config);
    // A fixed clock gives both events a known time, so the whole output can be compared as text,
    // including the order of two events with equal times.
    sb.engine->device().SetClock({2026, 12, 22, 10, 0, 0});
    sb.online().analytics().LogEvent("Level_4_Started");
    sb.online().analytics().LogEvent("Level_4_Failed");
  }
  ProgramRun r = Marksman("--analytics");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "2026-12-22T10:00:00 Level_4_Started\n2026-12-22T10:00:00 Level_4_Failed\n");
}

}  // namespace
}  // namespace marksman
