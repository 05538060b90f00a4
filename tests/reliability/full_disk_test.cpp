// A full disk under a good save: a 256 KB tmpfs, filled up. Needs the right to
// mount (root in a container usually has it); skipped where it is missing.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include "menus/menu_world.h"
#include "menus/save_status_notice.h"
#include "platform/core/log.h"
#include "platform/store/key_value_store.h"
#include "support/engine_fixture.h"
#include "support/other_program_lock.h"

namespace marksman::platform {
namespace {

using marksman::testing::SavedIntOnDisk;
using marksman::testing::TempDir;

// Mounts a tmpfs over a folder for as long as the object lives, so running out of room can be
// brought on without filling the real disk. Declare it after the TempDir that holds it:
// destruction runs in reverse, so the unmount comes before the folder is removed.
class SmallDisk {
 public:
  explicit SmallDisk(const std::filesystem::path& at) : at_(at) {
    std::filesystem::create_directories(at_);
    mounted_ = mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=256k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount(at_.c_str());
  }
  bool mounted() const { return mounted_; }
  /// Writes a filler file until the disk refuses more.
  void Fill() {
    // Call this only once mounted() is true; otherwise the path is a plain folder and the loop
    // would fill the machine's own disk. Flushing each block makes a refusal show at once, and 256
    // KB is just 64 blocks of 4096 bytes.
    std::FILE* f = std::fopen((at_ / "filler").c_str(), "wb");
    std::vector<char> block(4096, 'x');
    while (f && std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    if (f) std::fclose(f);
  }
  void Free() { std::filesystem::remove(at_ / "filler"); }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

TEST(ReliabilityFullDisk, AFullDiskKeepsTheSaveAndEverythingHeldIsWrittenOnceThereIsRoom) {
  TempDir dir;
  SmallDisk disk(dir.path() / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
  const auto file = dir.path() / "disk" / "progress.db";
  {
    // This store closes before the disk fills, so the file already holds 7 and 5000.
    KeyValueStore store(file);
    store.SetInt("Level", 7);
    store.SetInt("Total_Score", 5000);
  }
  disk.Fill();
  // Two starts on the full disk: neither moves the save aside or loses it.
  for (int start = 0; start < 2; ++start) {
    ClearRecentLog();
    KeyValueStore store(file);
    // Both starts read 5000: the 5040 set in the first one was held in memory and went with that
    // store.
    EXPECT_EQ(store.GetInt("Total_Score"), 5000) << "start " << start;
    EXPECT_TRUE(store.movedAside().empty());
    store.SetInt("Total_Score", 5040 + start);
    store.Flush();
    EXPECT_EQ(store.saveState(), KeyValueStore::SaveState::Held);
    int said = 0;
    // Each match adds 1, so a repeated warning within one start fails the test just as a missing
    // one does.
    for (const auto& line : RecentLog(20)) said += line.find("cannot be saved right now") != std::string::npos;
    EXPECT_EQ(said, 1);
    // Room returns only in the second start, so 5040 + 1 = 5041 is what reaches the file.
    if (start == 1) {
      disk.Free();
      store.RetryNow();
      EXPECT_EQ(store.saveState(), KeyValueStore::SaveState::Saving);
    }
  }
  EXPECT_EQ(SavedIntOnDisk(file, "Total_Score"), 5041);
  EXPECT_EQ(SavedIntOnDisk(file, "Level"), 7);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "disk")) {
    EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
  }
}

TEST(ReliabilityFullDisk, ThePlayerIsToldTheDeviceIsFullAndThenThatProgressWasSaved) {
  TempDir dir;
  SmallDisk disk(dir.path() / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
  marksman::testing::MenuWorldDef def;
  def.saveDir = dir.path() / "disk";
  marksman::testing::MenuWorld w(def);
  // Start-up runs while there is still room, so the held save below comes from the filler.
  w.RunUntilMainScreen();
  disk.Fill();
  w.store().SetInt("Total_Score", 900);
  w.store().Flush();
  ASSERT_EQ(w.store().saveState(), KeyValueStore::SaveState::Held);
  w.Frames(1);
  ASSERT_TRUE(w.Active(SaveStatusNotice::kObjectName));
  EXPECT_EQ(w.TextOf("SaveStatusText"), std::string(SaveStatusNotice::kCannotSave) + "\nTHE DEVICE IS FULL");
  disk.Free();
  w.store().RetryNow();
  w.Frames(1);
  EXPECT_EQ(w.TextOf("SaveStatusText"), SaveStatusNotice::kSaved);
  // The world is still alive here, so the 900 has to come from the retry and not from shutting
  // down.
  EXPECT_EQ(SavedIntOnDisk(dir.path() / "disk" / "progress.db", "Total_Score"), 900);
}

}  // namespace
}  // namespace marksman::platform
