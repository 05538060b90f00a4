#include "platform/store/key_value_store.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include <sqlite3.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace marksman::platform {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " is_float INTEGER NOT NULL,"
    " int_value INTEGER NOT NULL,"
    " float_value REAL NOT NULL)";

std::string Stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

bool Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  if (err) sqlite3_free(err);
  return rc == SQLITE_OK;
}

}  // namespace

KeyValueStore& Store() { return Engine::Current().store(); }

KeyValueStore::KeyValueStore(const std::filesystem::path& file) : file_(file) {
  if (file.empty()) {
    Open(":memory:");
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (Open(file)) return;
  // Not a store we can use: keep it for whoever wants to look, start afresh.
  Close();
  values_.clear();
  std::filesystem::path aside = file;
  aside += ".damaged-" + Stamp();
  std::filesystem::rename(file, aside, ec);
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path side = file;
    side += suffix;
    std::filesystem::remove(side, ec);
  }
  movedAside_ = aside;
  LogError("saved progress: " + file.string() + " could not be read as saved progress; moved it to " +
           aside.string() + " and started fresh");
  if (!Open(file)) {
    LogError("saved progress: cannot create " + file.string() + "; progress is kept in memory only");
    Close();
    Open(":memory:");
  }
}

KeyValueStore::~KeyValueStore() { Close(); }

bool KeyValueStore::Open(const std::filesystem::path& file) {
  if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  // WAL keeps every committed set through a crash of the game; NORMAL sync is
  // enough for that (only a power cut can take the last sets).
  if (!Exec(db_, "PRAGMA journal_mode=WAL") || !Exec(db_, "PRAGMA synchronous=NORMAL")) return false;
  if (!Exec(db_, kSchema)) return false;

  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) return false;
  bool ok = sqlite3_step(check) == SQLITE_ROW &&
            std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
  sqlite3_finalize(check);
  if (!ok) return false;

  sqlite3_stmt* read = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, is_float, int_value, float_value FROM kv", -1, &read, nullptr) !=
      SQLITE_OK) {
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
    if (!key) continue;
    Entry e;
    e.isFloat = sqlite3_column_int(read, 1) != 0;
    e.intValue = static_cast<std::int32_t>(sqlite3_column_int64(read, 2));
    e.floatValue = static_cast<float>(sqlite3_column_double(read, 3));
    values_[key] = e;
  }
  sqlite3_finalize(read);
  if (rc != SQLITE_DONE) return false;

  return sqlite3_prepare_v2(db_,
                            "INSERT INTO kv (key, is_float, int_value, float_value) VALUES (?1, ?2, ?3, ?4) "
                            "ON CONFLICT(key) DO UPDATE SET is_float = ?2, int_value = ?3, float_value = ?4",
                            -1, &upsert_, nullptr) == SQLITE_OK;
}

void KeyValueStore::Close() {
  if (upsert_) sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

void KeyValueStore::Write(std::string_view key, const Entry& entry) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), entry);
  } else {
    it->second = entry;
  }
  if (!upsert_) return;
  // Keys are always bound, never spliced into the SQL text.
  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(upsert_, 2, entry.isFloat ? 1 : 0);
  sqlite3_bind_int64(upsert_, 3, entry.intValue);
  sqlite3_bind_double(upsert_, 4, entry.floatValue);
  int rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  if (rc != SQLITE_DONE) {
    LogError("saved progress: could not save \"" + std::string(key) + "\": " + sqlite3_errmsg(db_));
  }
}

std::int32_t KeyValueStore::GetInt(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() || it->second.isFloat ? 0 : it->second.intValue;
}

void KeyValueStore::SetInt(std::string_view key, std::int32_t value) {
  Entry e;
  e.intValue = value;
  Write(key, e);
}

float KeyValueStore::GetFloat(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() || !it->second.isFloat ? 0.0f : it->second.floatValue;
}

void KeyValueStore::SetFloat(std::string_view key, float value) {
  Entry e;
  e.isFloat = true;
  e.floatValue = value;
  Write(key, e);
}

bool KeyValueStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

std::vector<std::pair<std::string, KeyValueStore::Entry>> KeyValueStore::TypedEntries() const {
  std::vector<std::pair<std::string, Entry>> out(values_.begin(), values_.end());
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

std::vector<std::pair<std::string, double>> KeyValueStore::Entries() const {
  std::vector<std::pair<std::string, double>> out;
  for (const auto& [key, e] : TypedEntries()) {
    out.emplace_back(key, e.isFloat ? static_cast<double>(e.floatValue) : static_cast<double>(e.intValue));
  }
  return out;
}

}  // namespace marksman::platform
