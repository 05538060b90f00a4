// The sandbox online services: dependency check, Remote Config fetch outcomes
// and values, analytics storage.
#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/online/analytics_log.h"
#include "platform/online/sandbox_fixture.h"

namespace marksman::platform {
namespace {

using testing::FastSandbox;
using testing::SandboxEngine;

// The two Run calls bracket the latency: the callback must still be waiting after 0.05 s and must
// have run by 0.15 s. The configured status has to reach Result() unchanged, here for one good and
// one bad status.
TEST(SandboxOnline, DependencyCheckYieldsTheConfiguredStatusOnTheWorker) {
  for (auto status : {DependencyStatus::Available, DependencyStatus::UnavailableUpdating}) {
    auto settings = FastSandbox();
    settings.firebase.dependencies = status;
    SandboxEngine sb(settings);
    // The starting values are ones the callback must replace: -1 means it has not run, and onMain
    // starts true so the last check fails if the callback never wrote it. Both are atomic because
    // another thread writes them.
    std::atomic<int> seen{-1};
    std::atomic<bool> onMain{true};
    const auto mainId = std::this_thread::get_id();
    sb.online().app().CheckAndFixDependenciesAsync().ContinueWith([&](const Task<DependencyStatus>& t) {
      onMain = std::this_thread::get_id() == mainId;
      seen = static_cast<int>(t.Result());
    });
    sb.Run(0.05);
    EXPECT_EQ(seen.load(), -1) << "the check takes its latency";
    sb.Run(0.1);
    EXPECT_EQ(seen.load(), static_cast<int>(status));
    EXPECT_FALSE(onMain.load());
  }
}

// The first two fields set up the sandbox and the last two are expected. The reason is compared
// only when status is Failure, so in the Success and Pending rows it is just a filler.
struct FetchCase {
  FetchOutcome outcome;
  bool offline;
  LastFetchStatus status;
  FetchFailureReason reason;
};

TEST(SandboxOnline, FetchEndsAsConfiguredAndOnlySuccessBringsServerValues) {
  const FetchCase cases[] = {
      {FetchOutcome::Success, false, LastFetchStatus::Success, FetchFailureReason::Invalid},
      {FetchOutcome::Pending, false, LastFetchStatus::Pending, FetchFailureReason::Invalid},
      {FetchOutcome::Throttled, false, LastFetchStatus::Failure, FetchFailureReason::Throttled},
      {FetchOutcome::Error, false, LastFetchStatus::Failure, FetchFailureReason::Error},
      {FetchOutcome::Invalid, false, LastFetchStatus::Failure, FetchFailureReason::Invalid},
      {FetchOutcome::Success, true, LastFetchStatus::Failure, FetchFailureReason::Error},
  };
  // Each case gets its own engine, so no fetched or activated value carries over into the next
  // one. In the last case the sandbox is set to succeed, yet being offline must turn that into a
  // Failure with reason Error.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ToString(c.outcome)) + (c.offline ? " offline" : ""));
    auto settings = FastSandbox();
    settings.firebase.fetch = c.outcome;
    settings.firebase.throttledUntil = {2031, 2, 3, 4, 5, 6};
    // The server says 2 and the default below says 1, so the number read back shows which source
    // won. Menu_Ads is left off the server on purpose.
    settings.firebase.remote["Ads_Priority"] = "2";
    SandboxEngine sb(settings);
    if (c.offline) sb.engine->device().SetOfflineOverride(true);
    RemoteConfig& rc = sb.online().remoteConfig();
    rc.SetDefaultsAsync({{"Ads_Priority", std::int32_t{1}}, {"Menu_Ads", true}});
    std::atomic<bool> activated{false};
    // Activation is chained to the end of the fetch whatever its outcome, so it runs after
    // failures too and must then leave the defaults in force.
    rc.FetchAsync(0).ContinueWith([&](const Task<Nothing>&) {
      rc.ActivateAsync().ContinueWith([&](const Task<bool>&) { activated = true; });
    });
    sb.Run(0.3);
    ASSERT_TRUE(activated.load());
    ConfigInfo info = rc.Info();
    EXPECT_EQ(info.lastFetchStatus, c.status);
    if (c.status == LastFetchStatus::Failure) {
      EXPECT_EQ(info.lastFetchFailureReason, c.reason);
    }
    if (c.reason == FetchFailureReason::Throttled) {
      EXPECT_EQ(info.throttledEndTime, (DateTime{2031, 2, 3, 4, 5, 6}));
    }
    // Pending counts as no success here: for it, as for the failures, Ads_Priority must read 1
    // from DefaultValue rather than 2 from RemoteValue.
    const bool success = c.status == LastFetchStatus::Success;
    EXPECT_EQ(rc.GetValue("Ads_Priority").LongValue(), success ? 2 : 1);
    EXPECT_EQ(rc.GetValue("Ads_Priority").Source(), success ? ValueSource::RemoteValue : ValueSource::DefaultValue);
    EXPECT_TRUE(rc.GetValue("Menu_Ads").BooleanValue()) << "a key the server lacks keeps its default";
    // A key found neither on the server nor among the defaults still gives a value, marked
    // StaticValue.
    EXPECT_EQ(rc.GetValue("Unknown").Source(), ValueSource::StaticValue);
  }
}

TEST(SandboxOnline, ConfigValuesReadAsTheirTypeOrSayTheyAreNot) {
  EXPECT_EQ(ConfigValue("65538", ValueSource::RemoteValue).TryLong(), 65538);
  EXPECT_EQ(ConfigValue("-9223372036854775808", ValueSource::RemoteValue).TryLong(), INT64_MIN);
  // This is one more than INT64_MAX, so it must be refused, neither wrapped nor clamped, while
  // INT64_MIN just above still fits.
  EXPECT_EQ(ConfigValue("9223372036854775808", ValueSource::RemoteValue).TryLong(), std::nullopt);
  EXPECT_EQ(ConfigValue("2.5", ValueSource::RemoteValue).TryLong(), std::nullopt);
  // LongValue turns unreadable text into 0, which a caller can't tell from a real 0; TryLong keeps
  // the two apart.
  EXPECT_EQ(ConfigValue("abc", ValueSource::RemoteValue).LongValue(), 0);
  EXPECT_EQ(ConfigValue("TRUE", ValueSource::RemoteValue).TryBoolean(), true);
  EXPECT_EQ(ConfigValue("0", ValueSource::RemoteValue).TryBoolean(), false);
  EXPECT_EQ(ConfigValue("maybe", ValueSource::RemoteValue).TryBoolean(), std::nullopt);
}

// Two engines run one after the other on the same save folder, then the file is read directly once
// both are gone.
TEST(SandboxOnline, AnalyticsEventsAreStoredWithTheirTimeAndSurviveARestart) {
  // The process id keeps test runs going on at the same time apart, and clearing the folder first
  // stops leftover events from upsetting the count below.
  auto dir = std::filesystem::temp_directory_path() / ("mk-analytics-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  EngineConfig config;
  config.saveDir = dir;
  {
    SandboxEngine sb(FastSandbox(), config);
    sb.engine->device().SetClock({2026, 12, 22, 10, 0, 0});
    sb.online().analytics().LogEvent("Level_1_Started");
    // A name with quotes, spaces and punctuation must be dropped: it appears neither in this run's
    // list nor in the stored total.
    sb.online().analytics().LogEvent("Level_1'); DROP TABLE events; --");
    sb.online().analytics().LogEvent("Level_1_Completed");
    EXPECT_EQ(sb.online().analytics().EventsThisRun(),
              (std::vector<std::string>{"Level_1_Started", "Level_1_Completed"}));
  }
  {
    SandboxEngine sb(FastSandbox(), config);
    sb.online().analytics().LogEvent("Level_2_Started");
    // EventsThisRun starts afresh with each engine, although the file still holds the events of
    // the first run.
    EXPECT_EQ(sb.online().analytics().EventsThisRun(), std::vector<std::string>{"Level_2_Started"});
  }
  auto events = ReadAnalyticsFile(dir / "analytics.db");
  ASSERT_TRUE(events);
  // Two accepted events from the first run and one from the second make 3. The assertion also
  // guards the indexing that follows.
  ASSERT_EQ(events->size(), 3u);
  EXPECT_EQ((*events)[0].name, "Level_1_Started");
  EXPECT_EQ((*events)[0].time, "2026-12-22T10:00:00");
  EXPECT_EQ((*events)[2].name, "Level_2_Started");
  EXPECT_FALSE(ReadAnalyticsFile(dir / "missing.db"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace marksman::platform
