// Where the game reads its data and keeps its progress on the desktop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <optional>
#include <string>

#include "platform/paths.h"

namespace marksman::platform {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  // A null value unsets the variable, which differs from setting it to an empty string.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old text is copied before the change, because setenv may invalidate the pointer getenv
    // returned. An empty old_ means the variable was not set.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would put the old value back a second time, perhaps after someone else had changed it.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive this object; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PathsTest, SaveDirFollowsXdgThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    std::filesystem::path want;
  };
  // An empty XDG_DATA_HOME counts as unset and falls through to HOME. With neither set, the
  // current folder is used.
  const Case cases[] = {
      {"/tmp/xdg", "/home/player", "/tmp/xdg/marksman"},
      {"", "/home/player", "/home/player/.local/share/marksman"},
      {nullptr, "/home/player", "/home/player/.local/share/marksman"},
      {nullptr, nullptr, std::filesystem::current_path() / "marksman-data"},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(SaveDir(), c.want) << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(PathsTest, GameDataIsFoundAboveTheProgramAndFontsLookInTheOverrideFirst) {
  EXPECT_TRUE(std::filesystem::is_regular_file(GameDataDir(nullptr) / "levels.json")) << GameDataDir(nullptr);
  ScopedEnv fonts("MARKSMAN_FONT_DIR", "/tmp/fonts");
  const auto dirs = FontDirs();
  // Stops here if there are fewer than two entries, since dirs[1] is read below.
  ASSERT_GE(dirs.size(), 2u);
  EXPECT_EQ(dirs.front(), "/tmp/fonts");
  EXPECT_EQ(dirs[1], std::filesystem::path(MARKSMAN_SOURCE_DIR) / "data" / "fonts");
}

TEST(PathsTest, GameDataIsReadByNameFromTheDataFolderAndAFailureSaysWhichFile) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("marksman-data-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "sub");
  {
    // The inner scope closes the stream, so the whole file is on disk before it is read back.
    std::ofstream out(dir / "levels.json", std::ios::binary);
    out << std::string("{\"a\": 1}\n") << std::string(40000, ' ');  // longer than one read
  }
  // The data folder is a process-wide setting, so the old one is remembered and put back at the
  // end.
  const std::filesystem::path before = CurrentGameDataDir();
  SetGameDataDir(dir);
  std::string error;
  auto text = ReadGameData("levels.json", error);
  ASSERT_TRUE(text) << error;
  // The JSON line is 9 bytes with its newline, so 40009 in all; a reader that stopped after one
  // chunk would fall short.
  EXPECT_EQ(text->size(), 9u + 40000u);
  EXPECT_EQ(text->rfind("{\"a\": 1}", 0), 0u);
  // The first name doesn't exist and the second is a folder; both must fail with the same message.
  for (const char* missing : {"sandbox.json", "sub"}) {
    SCOPED_TRACE(missing);
    error.clear();
    EXPECT_FALSE(ReadGameData(missing, error));
    EXPECT_EQ(error, (dir / missing).string() + ": cannot be read");
  }
  SetGameDataDir(before);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace marksman::platform
