// The saved-progress store: values, absence, restarts and damaged files.
#include <fstream>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/core/log.h"
#include "platform/store/key_value_store.h"
#include "support/engine_fixture.h"

namespace marksman::platform {
namespace {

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

TEST(KeyValueStoreTest, EverySetIsOnDiskAtOnce) {
  // A second connection sees each set without the first one closing: nothing
  // waits for a flush that a killed process would never do.
  TempDir dir;
  auto file = dir.path() / "progress.db";
  KeyValueStore store(file);
  store.SetInt("Total_Score", 140);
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

TEST(KeyValueStoreTest, DamagedFileIsMovedAsideAndStoreStartsFresh) {
  TempDir dir;
  auto file = dir.path() / "progress.db";
  {
    std::ofstream junk(file, std::ios::binary);
    junk << "this is not a database, just some bytes that got in the way";
  }
  ClearRecentLog();
  KeyValueStore store(file);
  EXPECT_FALSE(store.HasKey("Level"));
  ASSERT_FALSE(store.movedAside().empty());
  EXPECT_TRUE(std::filesystem::exists(store.movedAside()));
  EXPECT_NE(store.movedAside().filename().string().find("progress.db.damaged-"), std::string::npos);
  bool said = false;
  for (const auto& line : RecentLog(10)) said = said || line.find("moved it to") != std::string::npos;
  EXPECT_TRUE(said);
  store.SetInt("Level", 1);
  KeyValueStore again(file);
  EXPECT_EQ(again.GetInt("Level"), 1);
}

TEST(KeyValueStoreTest, DatabaseOfAnotherShapeIsMovedAside) {
  TempDir dir;
  auto file = dir.path() / "progress.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE kv (something_else TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  KeyValueStore store(file);
  EXPECT_FALSE(store.movedAside().empty());
  store.SetInt("Level", 2);
  EXPECT_EQ(store.GetInt("Level"), 2);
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
