// A levels file that cannot be played stops the game with a line naming the
// level and the field, however the run starts: in the menu (whose first frame
// is made while the levels are still being read), straight into a level, or
// in the showcase. A missing file says which file.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/engine_fixture.h"

namespace marksman::testing {
namespace {

const std::filesystem::path kShippedData = std::filesystem::path(MARKSMAN_SOURCE_DIR) / "data";

// A data folder holding the shipped sandbox file and, unless `levels` is
// empty, a levels file with those bytes.
void MakeDataDir(const std::filesystem::path& dir, const std::string& levels) {
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(kShippedData / "sandbox.json", dir / "sandbox.json");
  if (!levels.empty()) std::ofstream(dir / "levels.json", std::ios::binary) << levels;
}

std::string ShippedLevelsWith(int level, const char* field, int value) {
  std::ifstream in(kShippedData / "levels.json", std::ios::binary);
  nlohmann::json doc = nlohmann::json::parse(in);
  doc["levels"][static_cast<std::size_t>(level - 1)]["record"][field] = value;
  return doc.dump();
}

TEST(BrokenLevels, EveryWayInStopsWithTheLevelAndTheFieldAndNothingPlays) {
  const std::string damaged = ShippedLevelsWith(57, "L_Try_No", -2);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string script;
  };
  const Case cases[] = {
      {"the menu", {}, "wait-frames 3\ndump\nquit\n"},
      {"a level", {"--level", "3"}, "dump\nquit\n"},
      {"the showcase", {"--showcase"}, "dump\nquit\n"},
      {"a run that ends before its first frame", {}, "quit\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeDataDir(dir.path() / "data", damaged);
    std::vector<std::string> args{"--headless", "--script", "-", "--save-dir", (dir.path() / "save").string(),
                                  "--data-dir", (dir.path() / "data").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult run = RunMarksman(args, c.script);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("levels.json: level 57: \"L_Try_No\" is -2, must be at least 1"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("{\"frame\""), std::string::npos) << "nothing played: " << run.out;
  }
}

TEST(BrokenLevels, AMissingOrUnreadableFileNamesTheFile) {
  struct Case {
    const char* name;
    std::string levels;  // empty: no file
    const char* said;
  };
  const Case cases[] = {
      {"no file", "", "levels.json: cannot be read"},
      {"not JSON", "{ \"environments\": [", "levels.json: not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeDataDir(dir.path() / "data", c.levels);
    ProcessResult run = RunMarksman({"--headless", "--script", "-", "--save-dir", (dir.path() / "save").string(),
                                     "--data-dir", (dir.path() / "data").string()},
                                    "wait-frames 3\ndump\nquit\n");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("{\"frame\""), std::string::npos) << "nothing played: " << run.out;
  }
}

}  // namespace
}  // namespace marksman::testing
