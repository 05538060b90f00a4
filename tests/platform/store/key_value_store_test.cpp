// The saved-progress store: values, absence, restarts and damaged files.
#include <csignal>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/core/log.h"
#include "platform/store/key_value_store.h"
#include "support/engine_fixture.h"
#include "support/other_program_lock.h"

namespace marksman::platform {
namespace {

using marksman::testing::SavedIntOnDisk;
using marksman::testing::TempDir;

TEST(KeyValueStoreTest, RoundTripAndAbsentValues) {
  KeyValueStore store("");
  EXPECT_EQ(store.GetInt("Level"), 0);
  EXPECT_EQ(store.GetFloat("Music"), 0.0f);
  EXPECT_FALSE(store.HasKey("Level"));
  store.SetInt("Level", 7);
  store.SetInt("Total_Score", -2147483647 - 1);
  store.SetFloat("Music", 0.25f);
  EXPECT_TRUE(store.HasKey("Level"));
  EXPECT_EQ(store.GetInt("Level"), 7);
  EXPECT_EQ(store.GetInt("Total_Score"), -2147483647 - 1);
  EXPECT_FLOAT_EQ(store.GetFloat("Music"), 0.25f);
  // A key holds one kind of value; asking for the other kind reads as absent.
  EXPECT_EQ(store.GetInt("Music"), 0);
  EXPECT_EQ(store.GetFloat("Level"), 0.0f);
  store.SetFloat("Level", 1.5f);
  EXPECT_EQ(store.GetInt("Level"), 0);
  EXPECT_FLOAT_EQ(store.GetFloat("Level"), 1.5f);
}

TEST(KeyValueStoreTest, ValuesSurviveReopening) {
  TempDir dir;
  auto file = dir.path() / "progress.db";
  {
    KeyValueStore store(file);
    store.SetInt("Level", 12);
    store.SetFloat("Sound", 0.5f);
    store.SetInt("Level", 13);
  }
  KeyValueStore again(file);
  EXPECT_EQ(again.GetInt("Level"), 13);
  EXPECT_FLOAT_EQ(again.GetFloat("Sound"), 0.5f);
  EXPECT_TRUE(again.movedAside().empty());
}

TEST(KeyValueStoreTest, EverySetReachesTheFileWhileTheStoreStaysOpen) {
  // A second connection sees each set once the worker has taken it, without
  // the first one closing.
  TempDir dir;
  auto file = dir.path() / "progress.db";
  KeyValueStore store(file);
  store.SetInt("Total_Score", 140);
  store.Flush();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT int_value FROM kv WHERE key = 'Total_Score'", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 140);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST(KeyValueStoreTest, KeysAreDataNeverSql) {
  TempDir dir;
  auto file = dir.path() / "progress.db";
  const std::string nasty = "x'); DROP TABLE kv; --";
  {
    KeyValueStore store(file);
    store.SetInt("Level", 3);
    store.SetInt(nasty, 9);
  }
  KeyValueStore again(file);
  EXPECT_EQ(again.GetInt(nasty), 9);
  EXPECT_EQ(again.GetInt("Level"), 3);
}

// ---------------------------------------------------------------- damaged and unusable saves

std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A good save of a player well into the game, closed cleanly (no -wal).
void WriteGoodSave(const std::filesystem::path& file) {
  KeyValueStore store(file);
  store.SetInt("Level", 7);
  store.SetInt("Total_Score", 5000);
  store.SetFloat("Music", 0.25f);
}

bool LogSays(const std::string& what) {
  for (const auto& line : RecentLog(20)) {
    if (line.find(what) != std::string::npos) return true;
  }
  return false;
}

int LogCount(const std::string& what) {
  int n = 0;
  for (const auto& line : RecentLog(50)) n += line.find(what) != std::string::npos;
  return n;
}

// Flips the byte before the key's text in its second copy in the file: the
// key index's record, whose damage a quick check does not see.
void DamageKeyIndex(const std::filesystem::path& file) {
  std::string bytes = ReadBytes(file);
  auto first = bytes.find("Total_Score");
  auto second = bytes.find("Total_Score", first + 1);
  ASSERT_NE(second, std::string::npos);
  bytes[second - 1] = static_cast<char>(0xFF);
  WriteBytes(file, bytes);
}

struct DamageCase {
  const char* name;
  void (*damage)(const std::filesystem::path& file);
};

TEST(KeyValueStoreTest, DamagedSavesAreKeptAsideUnchangedAndTheStoreStartsFresh) {
  const DamageCase cases[] = {
      {"one byte", [](const auto& f) { WriteBytes(f, "x"); }},
      {"random bytes", [](const auto& f) {
         std::string junk(6000, '\0');
         for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 2654435761u) >> 13);
         WriteBytes(f, junk);
       }},
      {"truncated", [](const auto& f) { WriteBytes(f, ReadBytes(f).substr(0, 4096 + 200)); }},
      {"zeroed page", [](const auto& f) {
         std::string b = ReadBytes(f);
         std::fill(b.begin() + 4096, b.begin() + 8192, '\0');
         WriteBytes(f, b);
       }},
      {"index damage", [](const auto& f) { DamageKeyIndex(f); }},
      {"a -wal left by another database", [](const auto& f) {
         TempDir other;
         auto otherFile = other.path() / "progress.db";
         sqlite3* db = nullptr;
         sqlite3_open(otherFile.c_str(), &db);
         sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t (x); "
                      "INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr);
         std::filesystem::copy_file(otherFile.string() + "-wal", f.string() + "-wal");
         sqlite3_close(db);
       }},
      {"another shape", [](const auto& f) {
         std::filesystem::remove(f);
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE kv (something_else TEXT); INSERT INTO kv VALUES ('mine')", nullptr, nullptr,
                      nullptr);
         sqlite3_close(db);
       }},
      {"a foreign database", [](const auto& f) {
         std::filesystem::remove(f);
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE photos (name TEXT)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto file = dir.path() / "progress.db";
    WriteGoodSave(file);
    c.damage(file);
    const std::string before = ReadBytes(file);
    ClearRecentLog();
    {
      KeyValueStore store(file);
      EXPECT_FALSE(store.HasKey("Total_Score"));
      ASSERT_FALSE(store.movedAside().empty());
      EXPECT_TRUE(ReadBytes(store.movedAside()) == before) << "the copy kept aside must be the file as it was";
      EXPECT_TRUE(LogSays("moved it to " + store.movedAside().string()));
      EXPECT_EQ(store.saveState(), KeyValueStore::SaveState::Saving);
      store.SetInt("Total_Score", 140);
    }
    KeyValueStore again(file);
    EXPECT_EQ(again.GetInt("Total_Score"), 140);
    EXPECT_TRUE(again.movedAside().empty());
  }
}

TEST(KeyValueStoreTest, SaveFilesThatAreNotDamagedAreKept) {
  const DamageCase cases[] = {
      {"zero length", [](const auto& f) { WriteBytes(f, ""); }},
      {"garbage -wal and -shm", [](const auto& f) {
         WriteBytes(std::filesystem::path(f.string() + "-wal"), std::string(5000, '\x5a'));
         WriteBytes(std::filesystem::path(f.string() + "-shm"), std::string(32768, '\x33'));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto file = dir.path() / "progress.db";
    WriteGoodSave(file);
    const bool empty = std::string(c.name) == "zero length";
    c.damage(file);
    ClearRecentLog();
    KeyValueStore store(file);
    EXPECT_TRUE(store.movedAside().empty());
    EXPECT_EQ(store.GetInt("Total_Score"), empty ? 0 : 5000);
    if (empty) {
      EXPECT_TRUE(LogSays("is empty"));
    }
    store.SetInt("Level", 8);
    store.Flush();
    EXPECT_EQ(SavedIntOnDisk(file, "Level"), 8);
  }
}

TEST(KeyValueStoreTest, DamagedSavesMetAtOnceNeverReplaceAnEarlierCopy) {
  TempDir dir;
  auto file = dir.path() / "progress.db";
  std::set<std::filesystem::path> kept;
  for (int i = 0; i < 3; ++i) {
    WriteBytes(file, "damaged save number " + std::to_string(i) + std::string(200, '!'));
    KeyValueStore store(file);
    ASSERT_FALSE(store.movedAside().empty());
    EXPECT_TRUE(kept.insert(store.movedAside()).second) << store.movedAside();
  }
  int n = 0;
  for (const auto& p : kept) EXPECT_EQ(ReadBytes(p).substr(0, 20), "damaged save number " ) << n++;
  EXPECT_EQ(kept.size(), 3u);
}

TEST(KeyValueStoreTest, ASaveFolderThatIsAFileIsSaidOnceAndHeldInMemoryUntilItCanBeSaved) {
  TempDir dir;
  auto folder = dir.path() / "save";
  WriteBytes(folder, "not a folder");
  ClearRecentLog();
  KeyValueStore store(folder / "progress.db");
  EXPECT_EQ(store.saveState(), KeyValueStore::SaveState::Held);
  EXPECT_FALSE(store.saveProblem().empty());
  EXPECT_TRUE(store.movedAside().empty());
  EXPECT_FALSE(LogSays("moved it to"));
  store.SetInt("Total_Score", 140);
  store.SetInt("Total_Score", 180);
  EXPECT_EQ(store.GetInt("Total_Score"), 180);
  EXPECT_EQ(LogCount("saved progress"), 1) << "one clear line, not one per write";
  EXPECT_EQ(ReadBytes(folder), "not a folder");

  // The folder becomes usable: what was held is written.
  std::filesystem::remove(folder);
  std::filesystem::create_directories(folder);
  store.RetryNow();
  EXPECT_EQ(store.saveState(), KeyValueStore::SaveState::Saving);
  EXPECT_EQ(SavedIntOnDisk(folder / "progress.db", "Total_Score"), 180);
}

TEST(KeyValueStoreTest, AReadOnlySaveFolderKeepsTheSaveAndPlaysOnWithItsValues) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  TempDir dir;
  auto folder = dir.path() / "save";
  std::filesystem::create_directories(folder);
  WriteGoodSave(folder / "progress.db");
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  ClearRecentLog();
  {
    KeyValueStore store(folder / "progress.db");
    EXPECT_EQ(store.GetInt("Total_Score"), 5000);
    EXPECT_EQ(store.saveState(), KeyValueStore::SaveState::Held);
    EXPECT_TRUE(store.movedAside().empty());
    store.SetInt("Total_Score", 5040);
    EXPECT_EQ(LogCount("saved progress"), 1);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    store.RetryNow();
  }
  EXPECT_EQ(SavedIntOnDisk(folder / "progress.db", "Total_Score"), 5040);
}

TEST(KeyValueStoreTest, ALockHeldByAnotherProgramKeepsTheSaveAndItsSetsWaitForTheLock) {
  TempDir dir;
  auto file = dir.path() / "progress.db";
  WriteGoodSave(file);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  KeyValueStore store(file);
  EXPECT_EQ(store.GetInt("Total_Score"), 5000);
  EXPECT_TRUE(store.movedAside().empty());
  // A purchase and its grant: neither reaches the file while it is locked.
  const KeyValueStore::KeyWrite purchase[] = {{"RemoveAds", KeyValueStore::Entry::Int(1)},
                                              {"Total_Score", KeyValueStore::Entry::Int(5500)}};
  // The journal keeps them through a kill; the worker finds the file locked.
  EXPECT_TRUE(store.SetBatch(purchase));
  EXPECT_EQ(store.GetInt("RemoveAds"), 1);
  EXPECT_EQ(store.GetInt("Total_Score"), 5500);
  store.Flush();
  EXPECT_EQ(store.saveState(), KeyValueStore::SaveState::Held);
  // Once the store knows, a batch says it is held.
  const KeyValueStore::KeyWrite grant[] = {{"Level", KeyValueStore::Entry::Int(8)}};
  EXPECT_FALSE(store.SetBatch(grant));
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_FALSE(SavedIntOnDisk(file, "RemoveAds").has_value());
  store.RetryNow();
  EXPECT_EQ(SavedIntOnDisk(file, "RemoveAds"), 1);
  EXPECT_EQ(SavedIntOnDisk(file, "Total_Score"), 5500);
  EXPECT_EQ(SavedIntOnDisk(file, "Level"), 8);
}

// ---------------------------------------------------------------- batches, coalesced sets, checkpoints

TEST(KeyValueStoreTest, ABatchIsReadAtOnceAndReachesTheFileLikeSingleSets) {
  TempDir dir;
  auto file = dir.path() / "progress.db";
  KeyValueStore store(file);
  store.SetInt("Total_Score", 100);
  const KeyValueStore::KeyWrite batch[] = {{"Total_Score", KeyValueStore::Entry::Int(600)},
                                           {"Level", KeyValueStore::Entry::Int(99)},
                                           {"Music", KeyValueStore::Entry::Float(0.5f)}};
  EXPECT_TRUE(store.SetBatch(batch));
  EXPECT_EQ(store.GetInt("Total_Score"), 600);
  store.Flush();
  EXPECT_EQ(store.GetInt("Level"), 99);
  EXPECT_FLOAT_EQ(store.GetFloat("Music"), 0.5f);
  EXPECT_EQ(SavedIntOnDisk(file, "Total_Score"), 600);
  EXPECT_EQ(SavedIntOnDisk(file, "Level"), 99);
}

// A slider under a finger: every value is read at once, none is committed
// while the drag goes on, and one commit takes the last when it ends.
TEST(ThreadsKeyValueStore, ADragIsOneCommitWhenItEnds) {
  TempDir dir;
  auto file = dir.path() / "progress.db";
  KeyValueStore store(file);
  store.SetInt("Level", 3);
  store.Flush();
  const int before = store.commitsRun();
  for (int i = 0; i <= 100; ++i) {
    store.SetFloatCoalesced("Sound", static_cast<float>(i) / 100.0f);
    EXPECT_FLOAT_EQ(store.GetFloat("Sound"), static_cast<float>(i) / 100.0f);
  }
  // Half the time after which a value nobody commits goes by itself: the
  // worker has had every chance to commit and must not have.
  std::this_thread::sleep_for(KeyValueStore::kStillCommit / 2);
  EXPECT_EQ(store.commitsRun(), before);
  store.CommitCoalesced();  // the finger lets go
  store.Flush();
  EXPECT_EQ(store.commitsRun(), before + 1);
  KeyValueStore reader(file);
  EXPECT_FLOAT_EQ(reader.GetFloat("Sound"), 1.0f);
}

TEST(ThreadsKeyValueStore, ADirectSetWinsOverAnEarlierCoalescedOne) {
  TempDir dir;
  auto file = dir.path() / "progress.db";
  {
    KeyValueStore store(file);
    store.SetFloatCoalesced("Music", 0.2f);
    store.SetFloat("Music", 0.9f);
    EXPECT_FLOAT_EQ(store.GetFloat("Music"), 0.9f);
    store.Flush();
    KeyValueStore reader(file);
    EXPECT_FLOAT_EQ(reader.GetFloat("Music"), 0.9f);
  }
  KeyValueStore again(file);
  EXPECT_FLOAT_EQ(again.GetFloat("Music"), 0.9f);
}

// A value set from code with no finger to let go still reaches the file by
// itself once it has been still a while.
TEST(ThreadsKeyValueStore, ACoalescedValueNobodyCommitsReachesTheFileOnceStill) {
  TempDir dir;
  auto file = dir.path() / "progress.db";
  KeyValueStore store(file);
  store.SetFloatCoalesced("Music", 0.3f);
  for (int tries = 0; tries < 100 && store.commitsRun() == 0; ++tries) {
    std::this_thread::sleep_for(KeyValueStore::kStillCommit / 10);
  }
  EXPECT_EQ(store.commitsRun(), 1);
  KeyValueStore reader(file);
  EXPECT_FLOAT_EQ(reader.GetFloat("Music"), 0.3f);
}

TEST(ThreadsKeyValueStore, ManySetsAreCheckpointedByTheWorkerAndNoneIsLost) {
  TempDir dir;
  auto file = dir.path() / "progress.db";
  KeyValueStore store(file);
  // The worker takes sets in batches: a short pause now and then lets it
  // commit often enough for the WAL to reach a checkpoint's length.
  int last = 0;
  for (int i = 0; i < 200 * KeyValueStore::kCheckpointPages && store.checkpointsRun() == 0; ++i) {
    store.SetInt("Total_Score", i);
    last = i;
    if (i % 8 == 7) store.Flush();
  }
  store.Flush();
  EXPECT_GE(store.checkpointsRun(), 1);
  // The file itself, without its WAL, holds what the checkpoint copied back:
  // read from a copy of the main file alone, taken while nothing is written.
  const auto copy = dir.path() / "main-file-only.db";
  std::filesystem::copy_file(file, copy);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT int_value FROM kv WHERE key = 'Total_Score'", -1, &st, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_GT(sqlite3_column_int(st, 0), 0);
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_EQ(SavedIntOnDisk(file, "Total_Score"), last);
}

// ---------------------------------------------------------------- kills

// Runs `play` in a child process on the store at `file` and kills the child
// with SIGKILL when it returns: no destructor, no flush, the worker cut off
// wherever it was.
void KilledAfter(const std::filesystem::path& file, void (*play)(KeyValueStore& store)) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto* store = new KeyValueStore(file);  // never destroyed: the kill comes first
    play(*store);
    std::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

std::vector<std::string> JournalFiles(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".sets-") != std::string::npos) out.push_back(name);
  }
  return out;
}

// Each set is kept when the game is killed right after it, a frame after it,
// or in the middle of a slider drag that no release ever committed.
TEST(KeyValueStoreKill, SetsSurviveTheGameBeingKilledRightAfterThem) {
  struct KillCase {
    const char* name;
    void (*play)(KeyValueStore& store);
  };
  const KillCase cases[] = {
      {"right after a set", [](KeyValueStore& s) { s.SetInt("Total_Score", 740); }},
      {"a frame after a set", [](KeyValueStore& s) {
         s.SetInt("Total_Score", 740);
         std::this_thread::sleep_for(std::chrono::microseconds(16667));
       }},
      {"right after a purchase", [](KeyValueStore& s) {
         const KeyValueStore::KeyWrite purchase[] = {{"RemoveAds", KeyValueStore::Entry::Int(1)},
                                                     {"Total_Score", KeyValueStore::Entry::Int(740)}};
         s.SetBatch(purchase);
       }},
      {"in the middle of a drag", [](KeyValueStore& s) {
         s.SetInt("Total_Score", 740);
         for (int f = 0; f <= 40; ++f) {
           s.SetFloatCoalesced("Music", static_cast<float>(f) / 40.0f * 0.5f);
           std::this_thread::sleep_for(std::chrono::milliseconds(2));
         }
       }},
      {"while the worker is busy with a burst", [](KeyValueStore& s) {
         for (int i = 0; i <= 740; ++i) s.SetInt("Total_Score", i);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int run = 0; run < 4; ++run) {
      TempDir dir;
      auto file = dir.path() / "progress.db";
      {
        KeyValueStore earlier(file);
        earlier.SetInt("Level", 7);
        earlier.SetFloat("Music", 1.0f);
      }
      KilledAfter(file, c.play);
      ClearRecentLog();
      {
        KeyValueStore again(file);
        EXPECT_EQ(again.GetInt("Total_Score"), 740);
        EXPECT_EQ(again.GetInt("Level"), 7);
        if (std::string(c.name) == "right after a purchase") {
          EXPECT_EQ(again.GetInt("RemoveAds"), 1);
        }
        if (std::string(c.name) == "in the middle of a drag") {
          EXPECT_FLOAT_EQ(again.GetFloat("Music"), 0.5f);
        }
        again.Flush();
        // Taken into the file once: the start that applied the journal left none behind.
        EXPECT_EQ(SavedIntOnDisk(file, "Total_Score"), 740);
      }
      EXPECT_TRUE(JournalFiles(dir.path()).empty()) << JournalFiles(dir.path()).front();
    }
  }
}

// The end of a journal cut off in the middle of a record (a write torn by the
// end of the game, or scribbled on): the whole records before it count, the
// rest is skipped with a line saying so, and nothing crashes.
TEST(KeyValueStoreKill, AJournalCutOffMidRecordKeepsTheWholeRecordsBeforeIt) {
  const std::string tails[] = {std::string("\x31\x56\x4b", 3), std::string(3, '\xff'), std::string(40, '\0'),
                               std::string("MKV1 garbage that claims to be a record")};
  for (const auto& tail : tails) {
    TempDir dir;
    auto file = dir.path() / "progress.db";
    KilledAfter(file, [](KeyValueStore& s) {
      s.SetInt("Level", 12);
      s.SetInt("Total_Score", 900);
    });
    const auto journals = JournalFiles(dir.path());
    ASSERT_FALSE(journals.empty());
    {
      std::ofstream out(dir.path() / journals.back(), std::ios::binary | std::ios::app);
      out << tail;
    }
    ClearRecentLog();
    KeyValueStore again(file);
    EXPECT_EQ(again.GetInt("Level"), 12);
    EXPECT_EQ(again.GetInt("Total_Score"), 900);
    EXPECT_TRUE(LogSays("are not a whole set"));
  }
}

// A killed run's journal met by a start that cannot write the file (another
// program holds it): its sets are read, kept in the journal, and written
// once the file takes them.
TEST(KeyValueStoreKill, AJournalMetWhileTheFileIsLockedIsKeptUntilTheFileTakesIt) {
  TempDir dir;
  auto file = dir.path() / "progress.db";
  WriteGoodSave(file);
  KilledAfter(file, [](KeyValueStore& s) { s.SetInt("Total_Score", 6000); });
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    // Closed while the file is still locked: the journal keeps what it holds.
    KeyValueStore locked(file);
    EXPECT_EQ(locked.GetInt("Total_Score"), 6000);
    EXPECT_EQ(locked.saveState(), KeyValueStore::SaveState::Held);
  }
  EXPECT_FALSE(JournalFiles(dir.path()).empty());
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(SavedIntOnDisk(file, "Total_Score"), 5000);
  {
    KeyValueStore free(file);
    EXPECT_EQ(free.GetInt("Total_Score"), 6000);
    EXPECT_EQ(free.saveState(), KeyValueStore::SaveState::Saving);
  }
  EXPECT_EQ(SavedIntOnDisk(file, "Total_Score"), 6000);
  EXPECT_TRUE(JournalFiles(dir.path()).empty());
}

TEST(KeyValueStoreTest, EngineKeepsProgressInItsSaveFolder) {
  TempDir dir;
  {
    EngineConfig config;
    config.saveDir = dir.path();
    Engine engine(config);
    Store().SetInt("Level", 4);
  }
  EngineConfig config;
  config.saveDir = dir.path();
  Engine engine(config);
  EXPECT_EQ(Store().GetInt("Level"), 4);
}

}  // namespace
}  // namespace marksman::platform
