// Outside text that must never end the game: a sandbox file, a driver script
// and saved keys that are not what the game wrote. Each case runs the game
// itself, as a player's device would, and reads its dump.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

// The last dump line of a run, parsed; null when there is none or it is not JSON.
nlohmann::json LastDump(const std::string& out) {
  nlohmann::json last;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    if (!line.empty() && line[0] == '{') last = nlohmann::json::parse(line, nullptr, false);
    start = end + 1;
  }
  return last;
}

void Write(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

struct BadInputCase {
  const char* name;
  std::string sandbox;  // the sandbox file's bytes; empty: the shipped one
  std::string script;
  int status;           // the exit status the run must end with
  const char* said;     // text the run's output must hold
};

TEST(ReliabilityBadInput, OutsideTextGetsAClearMessageAndNeverAborts) {
  const BadInputCase cases[] = {
      {"a seed beyond double range", R"({"seed":1e999})", "dump\nquit\n", 0, "is not valid JSON"},
      {"a sandbox file in UTF-16", std::string("\xff\xfe{\0}\0", 6), "dump\nquit\n", 0, "is not valid JSON"},
      {"a negative seed", R"({"seed":-5})", "dump\nquit\n", 0, "0 or more"},
      {"a key that is not UTF-8", "", "store-set \xff\xfe int 5\ndump\nquit\n", 0, "\"store\""},
      {"a frame count past any run", "", "wait-frames 1e308\n", 2, "not a number of frames"},
      {"a float past the float range", "", "store-set Music float 1e300\n", 2, "not a 32-bit float"},
      {"an axis past the float range", "", "axis Fire1 1e39\n", 2, "not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> args{"--headless", "--script", "-", "--save-dir", (dir.path() / "save").string()};
    if (!c.sandbox.empty()) {
      Write(dir.path() / "sandbox.json", c.sandbox);
      args.push_back("--sandbox");
      args.push_back((dir.path() / "sandbox.json").string());
    }
    auto run = RunMarksman(args, c.script);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << run.out << run.err;
    if (c.status == 0) {
      EXPECT_TRUE(LastDump(run.out).is_object()) << run.out;
    }
  }
}

TEST(ReliabilityBadInput, AKeyThatIsNotUtf8StaysDumpableInEveryLaterRun) {
  TempDir dir;
  std::vector<std::string> args{"--headless", "--script", "-", "--save-dir", dir.path().string()};
  auto first = RunMarksman(args, "store-set \xff\xfe int 5\nstore-set Level int 3\nquit\n");
  ASSERT_EQ(first.status, 0) << first.err;
  auto again = RunMarksman(args, "dump\nquit\n");
  EXPECT_EQ(again.status, 0) << again.err;
  auto dump = LastDump(again.out);
  ASSERT_TRUE(dump.is_object()) << again.out;
  EXPECT_EQ(dump["store"]["Level"], 3);
  EXPECT_EQ(dump["store"]["\xef\xbf\xbd\xef\xbf\xbd"], 5) << "the bytes are replaced in the dump, the key kept";
}

TEST(ReliabilityBadInput, ASaveFolderThatIsAFilePlaysOnAndSaysSoOnce) {
  TempDir dir;
  Write(dir.path() / "save", "not a folder");
  auto run = RunMarksman({"--headless", "--script", "-", "--save-dir", (dir.path() / "save").string()},
                         "wait-scene MainMenu\nstore-set Level int 2\ndump\nquit\n");
  EXPECT_EQ(run.status, 0) << run.err;
  auto dump = LastDump(run.out);
  ASSERT_TRUE(dump.is_object()) << run.out;
  EXPECT_EQ(dump["store"]["Level"], 2);
  int said = 0;
  for (const auto& line : dump["log"]) said += line.get<std::string>().find("cannot be saved right now") != std::string::npos;
  EXPECT_EQ(said, 1) << dump["log"].dump();
  EXPECT_EQ(dump.dump().find("moved it to"), std::string::npos);
}

// Values on the command line that name what is not there are bad values: one
// line and status 2, before anything plays. A sandbox file that is there but
// damaged is played past with the built-in settings (the case table above).
TEST(ReliabilityBadInput, AMissingDataFolderOrSandboxFileIsABadValue) {
  TempDir dir;
  const std::string missing = (dir.path() / "missing").string();
  const std::vector<std::string> cases[] = {
      {"--data-dir", missing},
      {"--sandbox", missing},
  };
  for (const auto& extra : cases) {
    SCOPED_TRACE(extra[0]);
    std::vector<std::string> args{"--headless", "--script", "-", "--save-dir", (dir.path() / "save").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto run = RunMarksman(args, "dump\nquit\n");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "") << "nothing played";
    EXPECT_NE(run.err.find(extra[0]), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(missing), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
  }
}

}  // namespace
}  // namespace marksman::testing
