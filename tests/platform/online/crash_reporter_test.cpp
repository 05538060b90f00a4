// Crash reporting: a fatal signal leaves a report; the next start logs it once.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/online/crash_reporter.h"

namespace marksman::platform {
namespace {

// Crashes a child process on purpose and reads the report it leaves in a folder of its own. The
// parent picks the folder before the child starts, so both use the same path. FreshFolder removes
// old contents but does not create the folder, so a report found there also shows that the
// reporter makes it.
std::filesystem::path FreshFolder(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  return dir;
}

std::vector<std::filesystem::path> Files(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  // With the error code, a missing folder gives an empty list instead of an exception, and the
  // size check then fails cleanly.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path());
  return out;
}

TEST(CrashReporter, AFatalSignalWritesAReportAndTheNextStartLogsItOnce) {
  const auto dir = FreshFolder("mk-crashes");
  // The handler is installed only in the child, and the child must still die of SIGSEGV after the
  // report is written.
  EXPECT_EXIT(
      {
        InstallCrashHandler({dir, "marksman test-build"});
        std::raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  auto files = Files(dir);
  ASSERT_EQ(files.size(), 1u);
  std::ifstream in(files[0]);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("signal: SIGSEGV (11)"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("build: marksman test-build"), std::string::npos);
  EXPECT_NE(text.str().find("backtrace:"), std::string::npos);

  ClearRecentLog();
  auto logged = ReportPreviousCrashes(dir);
  ASSERT_EQ(logged.size(), 1u);
  auto line = RecentLog(1).back();
  EXPECT_NE(line.find("the last run crashed (signal: SIGSEGV (11))"), std::string::npos) << line;
  // The same folder is passed again, so an empty result means the first call marked or removed the
  // report.
  EXPECT_TRUE(ReportPreviousCrashes(dir).empty()) << "a report is logged by one start only";
  std::filesystem::remove_all(dir);
}

TEST(CrashReporter, AnAbortIsReportedToo) {
  const auto dir = FreshFolder("mk-aborts");
  EXPECT_DEATH(
      {
        InstallCrashHandler({dir, "b"});
        std::abort();
      },
      "");
  auto files = Files(dir);
  ASSERT_EQ(files.size(), 1u);
  std::ifstream in(files[0]);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "signal: SIGABRT (6)");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace marksman::platform
