// The analytics file: events written off the game thread, still there when
// the game is killed a frame later, and a damaged file moved aside.
#include "platform/online/analytics_log.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/log.h"

namespace marksman::platform {
namespace {

std::filesystem::path FreshDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("mk-analytics-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::vector<std::string> Names(const std::vector<AnalyticsEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.name);
  return out;
}

// The process is killed (no destructor, no flush) right after it logs, or a
// frame later: the event must outlive it, however late the writer would
// have run. Half the runs are killed before their writer has even opened
// the file.
TEST(AnalyticsLog, AnEventSurvivesTheGameBeingKilledAFrameLater) {
  const auto dir = FreshDir("kill");
  const auto file = dir / "analytics.db";
  constexpr int kRuns = 20;
  for (int run = 0; run < kRuns; ++run) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto* log = new AnalyticsLog(file);  // never destroyed: the kill comes first
      if (run % 2 == 1) log->Flush();      // the game has been running: its log is open
      log->Append("2026-12-25T10:00:00", "Level_" + std::to_string(run + 1) + "_Started");
      if (run % 2 == 1) std::this_thread::sleep_for(std::chrono::microseconds(16667));
      std::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }
  const std::vector<std::string> expected = [] {
    std::vector<std::string> names;
    for (int run = 0; run < kRuns; ++run) names.push_back("Level_" + std::to_string(run + 1) + "_Started");
    return names;
  }();
  auto events = ReadAnalyticsFile(file);
  ASSERT_TRUE(events);
  EXPECT_EQ(Names(*events), expected) << "events lost to a kill, or out of order";

  // The next run takes what the killed runs left, once, and a clean close
  // leaves nothing pending.
  {
    AnalyticsLog log(file);
    log.Append("2026-12-25T10:05:00", "Level_21_Started");
    std::vector<std::string> all = expected;
    all.push_back("Level_21_Started");
    EXPECT_EQ(Names(log.ReadAll()), all);
  }
  int pending = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    pending += entry.path().filename().string().find("-pending-") != std::string::npos;
  }
  EXPECT_EQ(pending, 0);
  events = ReadAnalyticsFile(file);
  ASSERT_TRUE(events);
  EXPECT_EQ(events->size(), expected.size() + 1) << "a killed run's events taken twice";
}

// Names with the characters the pending file escapes come back as they went in.
TEST(AnalyticsLog, AnEventNameWithTabsAndNewlinesOutlivesAKillUnchanged) {
  const auto dir = FreshDir("escape");
  const auto file = dir / "analytics.db";
  const std::string name = "Odd\tname\nwith \\ marks";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* log = new AnalyticsLog(file);
    log->Append("2026-12-25T10:00:00", name);
    std::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  auto events = ReadAnalyticsFile(file);
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 1u);
  EXPECT_EQ((*events)[0].name, name);
}

// A run killed while it was making the file leaves a database with no table
// yet; its event is in the pending file and is read from there.
TEST(AnalyticsLog, AFileKilledBeforeItsTableWasMadeStillGivesThePendingEvents) {
  const auto dir = FreshDir("unfinished");
  const auto file = dir / "analytics.db";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* log = new AnalyticsLog(file);
    log->Append("2026-12-25T10:00:00", "Level_Start");
    std::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  std::filesystem::remove(file);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  auto events = ReadAnalyticsFile(file);
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 1u);
  EXPECT_EQ((*events)[0].name, "Level_Start");
}

TEST(AnalyticsLog, ADamagedFileIsMovedAsideAndAFreshOneTakesTheEvents) {
  ClearRecentLog();
  const auto dir = FreshDir("damaged");
  const auto file = dir / "analytics.db";
  const std::string garbage(4096, 'x');
  std::ofstream(file, std::ios::binary) << garbage;
  {
    AnalyticsLog log(file);
    const auto aside = log.movedAside();
    ASSERT_FALSE(aside.empty());
    EXPECT_NE(aside.filename().string().find("analytics.db.damaged-"), std::string::npos);
    std::ifstream in(aside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage) << "the damaged file is kept as it was";
    log.Append("2026-12-25T10:00:00", "Level_1_Started");
  }
  // The next run finds a good file and keeps adding to it.
  {
    AnalyticsLog log(file);
    EXPECT_TRUE(log.movedAside().empty());
    log.Append("2026-12-25T10:01:00", "Level_1_Completed");
    EXPECT_EQ(Names(log.ReadAll()), (std::vector<std::string>{"Level_1_Started", "Level_1_Completed"}));
  }
  bool said = false;
  for (const auto& line : RecentLog(50)) said |= line.find("moved it to") != std::string::npos;
  EXPECT_TRUE(said) << "a log line says the file was moved";
}

// A file that cannot be opened for another reason than damage stays where it is.
TEST(AnalyticsLog, AFileThatCannotBeOpenedIsLeftAloneAndEventsStayInMemory) {
  const auto dir = FreshDir("folder");
  const auto file = dir / "analytics.db";
  std::filesystem::create_directories(file);  // a folder in the file's place
  AnalyticsLog log(file);
  EXPECT_TRUE(log.movedAside().empty());
  log.Append("2026-12-25T10:00:00", "Level_3_Started");
  EXPECT_EQ(Names(log.ReadAll()), std::vector<std::string>{"Level_3_Started"});
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

// Events logged faster than the writer commits arrive in order, none twice.
TEST(ThreadsAnalyticsLog, EventsQueuedWhileTheWriterCommitsKeepTheirOrder) {
  AnalyticsLog log(FreshDir("order") / "analytics.db");
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    expected.push_back("Event_" + std::to_string(i));
    log.Append("2026-12-25T10:00:00", expected.back());
    if (i % 50 == 0) log.Flush();
  }
  EXPECT_EQ(Names(log.ReadAll()), expected);
}

}  // namespace
}  // namespace marksman::platform
