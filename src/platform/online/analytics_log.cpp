#include "platform/online/analytics_log.h"

#include <sqlite3.h>

#include "platform/core/log.h"

namespace marksman::platform {

namespace {
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS events ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " time TEXT NOT NULL,"
    " name TEXT NOT NULL)";

std::vector<AnalyticsEvent> Read(sqlite3* db) {
  std::vector<AnalyticsEvent> out;
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT time, name FROM events ORDER BY id", -1, &q, nullptr) != SQLITE_OK) return out;
  while (sqlite3_step(q) == SQLITE_ROW) {
    auto text = [&](int col) {
      const unsigned char* t = sqlite3_column_text(q, col);
      return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    out.push_back({text(0), text(1)});
  }
  sqlite3_finalize(q);
  return out;
}
}  // namespace

AnalyticsLog::AnalyticsLog(const std::filesystem::path& file) {
  std::string path = file.empty() ? std::string(":memory:") : file.string();
  if (!file.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
  }
  bool ok = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db_, "INSERT INTO events (time, name) VALUES (?1, ?2)", -1, &insert_, nullptr) ==
                SQLITE_OK;
  if (ok) return;
  LogError("analytics: cannot use " + path + " (" + (db_ ? sqlite3_errmsg(db_) : "out of memory") +
           "); keeping this run's events in memory");
  if (insert_) sqlite3_finalize(insert_);
  insert_ = nullptr;
  sqlite3_close(db_);
  db_ = nullptr;
  sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db_, "INSERT INTO events (time, name) VALUES (?1, ?2)", -1, &insert_, nullptr);
}

AnalyticsLog::~AnalyticsLog() {
  if (insert_) sqlite3_finalize(insert_);
  if (db_) sqlite3_close(db_);
}

bool AnalyticsLog::Append(std::string_view time, std::string_view name) {
  if (!insert_) return false;
  // Bound, never spliced into the statement: an event name is outside input.
  sqlite3_reset(insert_);
  sqlite3_bind_text(insert_, 1, time.data(), static_cast<int>(time.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(insert_, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(insert_) != SQLITE_DONE) {
    LogError(std::string("analytics: could not store an event: ") + sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

std::vector<AnalyticsEvent> AnalyticsLog::ReadAll() const { return db_ ? Read(db_) : std::vector<AnalyticsEvent>{}; }

std::optional<std::vector<AnalyticsEvent>> ReadAnalyticsFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return std::nullopt;
  }
  sqlite3_stmt* probe = nullptr;
  bool usable = sqlite3_prepare_v2(db, "SELECT time, name FROM events LIMIT 0", -1, &probe, nullptr) == SQLITE_OK;
  sqlite3_finalize(probe);
  if (!usable) {
    sqlite3_close(db);
    return std::nullopt;
  }
  auto events = Read(db);
  sqlite3_close(db);
  return events;
}

}  // namespace marksman::platform
