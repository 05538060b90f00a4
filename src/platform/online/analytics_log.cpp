#include "platform/online/analytics_log.h"

#include <chrono>
#include <ctime>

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

// The machine's local time as 20261225-101500, for the name of a file moved aside.
std::string Stamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
  return buffer;
}

bool Damaged(int errorCode) {
  const int primary = errorCode & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}
}  // namespace

AnalyticsLog::AnalyticsLog(const std::filesystem::path& file) {
  queue_.reserve(16);
  writer_ = std::thread([this, file] { Run(file); });
}

AnalyticsLog::~AnalyticsLog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  writer_.join();
  CloseDb();
}

void AnalyticsLog::Append(std::string_view time, std::string_view name) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({std::string(time), std::string(name)});
    ++queuedCount_;
  }
  wake_.notify_one();
}

void AnalyticsLog::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::uint64_t target = queuedCount_;
  written_.wait(lock, [&] { return opened_ && writtenCount_ >= target; });
}

std::vector<AnalyticsEvent> AnalyticsLog::ReadAll() {
  Flush();
  std::lock_guard<std::mutex> db(dbMutex_);
  return db_ ? Read(db_) : std::vector<AnalyticsEvent>{};
}

std::filesystem::path AnalyticsLog::movedAside() {
  std::unique_lock<std::mutex> lock(mutex_);
  written_.wait(lock, [&] { return opened_; });
  return movedAside_;
}

void AnalyticsLog::Run(std::filesystem::path file) {
  {
    std::lock_guard<std::mutex> db(dbMutex_);
    Open(file);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    opened_ = true;
  }
  written_.notify_all();
  std::vector<AnalyticsEvent> batch;
  batch.reserve(16);
  while (true) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty() && stop_) break;
      batch.swap(queue_);
    }
    // The queue is free again while the batch commits: a game thread that
    // logs meanwhile never waits for the disk.
    {
      std::lock_guard<std::mutex> db(dbMutex_);
      WriteBatch(batch);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      writtenCount_ += batch.size();
    }
    batch.clear();
    written_.notify_all();
  }
}

bool AnalyticsLog::TryOpen(const std::string& path, int& errorCode) {
  errorCode = SQLITE_OK;
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // WAL with NORMAL sync: a committed event survives the game being killed;
  // only a power cut can take the last ones.
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_prepare_v2(db_, "INSERT INTO events (time, name) VALUES (?1, ?2)", -1, &insert_, nullptr);
  }
  if (rc == SQLITE_OK) return true;
  errorCode = db_ ? sqlite3_extended_errcode(db_) : rc;
  return false;
}

void AnalyticsLog::CloseDb() {
  if (insert_) sqlite3_finalize(insert_);
  insert_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

void AnalyticsLog::Open(const std::filesystem::path& file) {
  const std::string path = file.empty() ? std::string(":memory:") : file.string();
  if (!file.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
  }
  int errorCode = SQLITE_OK;
  if (TryOpen(path, errorCode)) return;
  std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
  CloseDb();
  if (!file.empty() && Damaged(errorCode)) {
    // Kept for whoever wants to look; a fresh file takes this run's events and every later run's.
    std::filesystem::path aside = file;
    aside += ".damaged-" + Stamp();
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec) {
      LogError("analytics: " + path + " is damaged (" + why + ") and could not be moved aside (" + ec.message() +
               "); keeping this run's events in memory");
    } else {
      for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path side = file;
        side += suffix;
        std::filesystem::remove(side, ec);
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        movedAside_ = aside;
      }
      LogWarning("analytics: " + path + " is damaged (" + why + "); moved it to " + aside.string() +
                 " and started a fresh one");
      if (TryOpen(path, errorCode)) return;
      why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      CloseDb();
    }
  }
  LogError("analytics: cannot use " + path + " (" + why + "); keeping this run's events in memory");
  if (!TryOpen(":memory:", errorCode)) CloseDb();
}

void AnalyticsLog::WriteBatch(const std::vector<AnalyticsEvent>& batch) {
  if (!insert_) return;
  // One commit for the batch: events queued in the same moment cost one sync.
  sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
  for (const AnalyticsEvent& e : batch) {
    // Bound, never spliced into the statement: an event name is outside input.
    sqlite3_reset(insert_);
    sqlite3_bind_text(insert_, 1, e.time.data(), static_cast<int>(e.time.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert_, 2, e.name.data(), static_cast<int>(e.name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert_) != SQLITE_DONE) {
      LogError("analytics: could not store the event \"" + e.name + "\": " + sqlite3_errmsg(db_));
    }
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    LogError(std::string("analytics: could not store ") + std::to_string(batch.size()) +
             " events: " + sqlite3_errmsg(db_));
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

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
