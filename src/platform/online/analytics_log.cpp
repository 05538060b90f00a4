#include "platform/online/analytics_log.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/core/log.h"

namespace marksman::platform {

namespace {
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS events ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " time TEXT NOT NULL,"
    " name TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS pending_applied ("
    " file TEXT PRIMARY KEY,"
    " lines INTEGER NOT NULL)";

constexpr std::string_view kPendingTag = "-pending-";

// One event as a line of a pending file: time, a tab, the name, a newline;
// backslashes, tabs and newlines inside are escaped.
void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
}

std::string EncodeLine(std::string_view time, std::string_view name) {
  std::string line;
  line.reserve(time.size() + name.size() + 4);
  AppendEscaped(line, time);
  line += '\t';
  AppendEscaped(line, name);
  line += '\n';
  return line;
}

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The complete lines of a pending file; a last line cut short by a kill is left out.
std::vector<AnalyticsEvent> ReadPendingLines(const std::filesystem::path& pending) {
  std::vector<AnalyticsEvent> out;
  std::ifstream in(pending, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    const std::string_view line(text.data() + start, end - start);
    const std::size_t tab = line.find('\t');
    if (tab != std::string_view::npos) out.push_back({Unescape(line.substr(0, tab)), Unescape(line.substr(tab + 1))});
    start = end + 1;
  }
  return out;
}

// The pending files beside `file`, oldest run first (their names carry the run's start).
std::vector<std::filesystem::path> PendingFiles(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> out;
  const std::string prefix = file.filename().string() + std::string(kPendingTag);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().rfind(prefix, 0) == 0) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Whether the run that writes `pending` is still going (its name ends in the run's process id).
bool WriterAlive(const std::filesystem::path& pending) {
  const std::string name = pending.filename().string();
  const std::size_t dash = name.rfind('-');
  if (dash == std::string::npos) return false;
  char* end = nullptr;
  const long pid = std::strtol(name.c_str() + dash + 1, &end, 10);
  if (end == name.c_str() + dash + 1 || *end != '\0' || pid <= 0 || pid == ::getpid()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// How many lines of a pending file the database already holds.
std::size_t AppliedLines(sqlite3* db, const std::string& name) {
  sqlite3_stmt* q = nullptr;
  std::size_t lines = 0;
  if (sqlite3_prepare_v2(db, "SELECT lines FROM pending_applied WHERE file = ?1", -1, &q, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(q, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(q) == SQLITE_ROW) lines = static_cast<std::size_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(q, 0)));
  }
  sqlite3_finalize(q);
  return lines;
}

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
  if (!file.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%020lld",
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()));
    pendingFile_ = file;
    pendingFile_ += std::string(kPendingTag) + stamp + "-" + std::to_string(::getpid());
    pendingFd_ = ::open(pendingFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (pendingFd_ < 0) {
      LogWarning("analytics: cannot write " + pendingFile_.string() + " (" + std::strerror(errno) +
                 "); an event logged just before the game is killed may be lost");
      pendingFile_.clear();
    }
  }
  writer_ = std::thread([this, file] { Run(file); });
}

AnalyticsLog::~AnalyticsLog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  writer_.join();
  ForgetOwnPendingFile();
  CloseDb();
}

void AnalyticsLog::ForgetOwnPendingFile() {
  if (pendingFd_ < 0) return;
  ::close(pendingFd_);
  pendingFd_ = -1;
  // Every line is in the database only when each batch was committed to the
  // file itself; otherwise the next start takes them.
  if (!noteApplied_ || journalBehind_ || appliedLines_ != queuedCount_) return;
  std::error_code ec;
  if (!std::filesystem::remove(pendingFile_, ec)) return;
  const std::string name = pendingFile_.filename().string();
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db_, "DELETE FROM pending_applied WHERE file = ?1", -1, &q, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(q, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_step(q);
  }
  sqlite3_finalize(q);
}

void AnalyticsLog::Append(std::string_view time, std::string_view name) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pendingFd_ >= 0) {
      // One write: once it returns the line is the kernel's, and outlives a kill.
      const std::string line = EncodeLine(time, name);
      std::size_t done = 0;
      while (done < line.size()) {
        const ssize_t n = ::write(pendingFd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      if (done < line.size() && !pendingFailed_) {
        pendingFailed_ = true;
        LogWarning("analytics: could not add to " + pendingFile_.string() + " (" + std::strerror(errno) + ")");
      }
    }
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
    ApplyPendingFiles(file);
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
  if (rc == SQLITE_OK && path != ":memory:") {
    rc = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO pending_applied (file, lines) VALUES (?1, ?2)", -1,
                            &noteApplied_, nullptr);
  }
  if (rc == SQLITE_OK) return true;
  errorCode = db_ ? sqlite3_extended_errcode(db_) : rc;
  return false;
}

void AnalyticsLog::CloseDb() {
  if (insert_) sqlite3_finalize(insert_);
  insert_ = nullptr;
  if (noteApplied_) sqlite3_finalize(noteApplied_);
  noteApplied_ = nullptr;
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
  // The same commit says how many of this run's pending lines the file now holds.
  const bool noting = noteApplied_ && pendingFd_ >= 0 && !journalBehind_;
  if (noting) {
    const std::string name = pendingFile_.filename().string();
    sqlite3_reset(noteApplied_);
    sqlite3_bind_text(noteApplied_, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(noteApplied_, 2, static_cast<sqlite3_int64>(appliedLines_ + batch.size()));
    sqlite3_step(noteApplied_);
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    LogError(std::string("analytics: could not store ") + std::to_string(batch.size()) +
             " events: " + sqlite3_errmsg(db_));
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // The count stops here: the next start takes every later line again
    // (an event may then be stored twice, never lost).
    journalBehind_ = true;
  } else if (noting) {
    appliedLines_ += batch.size();
  }
}

void AnalyticsLog::ApplyPendingFiles(const std::filesystem::path& file) {
  if (file.empty() || !noteApplied_) return;  // events kept in memory: the pending files wait for a usable file
  for (const std::filesystem::path& pending : PendingFiles(file)) {
    if (pending == pendingFile_ || WriterAlive(pending)) continue;
    const std::string name = pending.filename().string();
    const std::vector<AnalyticsEvent> lines = ReadPendingLines(pending);
    const std::size_t applied = std::min(AppliedLines(db_, name), lines.size());
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    for (std::size_t i = applied; i < lines.size(); ++i) {
      sqlite3_reset(insert_);
      sqlite3_bind_text(insert_, 1, lines[i].time.data(), static_cast<int>(lines[i].time.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insert_, 2, lines[i].name.data(), static_cast<int>(lines[i].name.size()), SQLITE_TRANSIENT);
      sqlite3_step(insert_);
    }
    sqlite3_reset(noteApplied_);
    sqlite3_bind_text(noteApplied_, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(noteApplied_, 2, static_cast<sqlite3_int64>(lines.size()));
    sqlite3_step(noteApplied_);
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      LogError("analytics: could not take the events left in " + pending.string() + ": " + sqlite3_errmsg(db_));
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      continue;
    }
    if (lines.size() > applied) {
      Log("analytics: took " + std::to_string(lines.size() - applied) + " events a run left in " + name);
    }
    std::error_code ec;
    if (std::filesystem::remove(pending, ec)) {
      sqlite3_stmt* q = nullptr;
      if (sqlite3_prepare_v2(db_, "DELETE FROM pending_applied WHERE file = ?1", -1, &q, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(q, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_step(q);
      }
      sqlite3_finalize(q);
    }
  }
}

namespace {

// Whether a file SQLite opens holds any table at all; one that holds none was
// never finished by the run that made it.
bool HasTables(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  bool any = true;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    any = sqlite3_column_int(st, 0) > 0;
  }
  sqlite3_finalize(st);
  return any;
}

}  // namespace

std::optional<std::vector<AnalyticsEvent>> ReadAnalyticsFile(const std::filesystem::path& file) {
  std::error_code ec;
  const std::vector<std::filesystem::path> pendingFiles = PendingFiles(file);
  std::vector<AnalyticsEvent> events;
  sqlite3* db = nullptr;
  if (std::filesystem::exists(file, ec)) {
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return std::nullopt;
    }
    sqlite3_stmt* probe = nullptr;
    const bool usable = sqlite3_prepare_v2(db, "SELECT time, name FROM events LIMIT 0", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    if (usable) {
      events = Read(db);
    } else if (pendingFiles.empty() || HasTables(db)) {
      sqlite3_close(db);
      return std::nullopt;
    } else {
      // A run killed while it made the file left it without its table: the
      // events are in that run's pending file.
      sqlite3_close(db);
      db = nullptr;
    }
  } else if (pendingFiles.empty()) {
    return std::nullopt;
  }
  // Then what runs left in their pending files and the file does not hold yet.
  for (const std::filesystem::path& pending : pendingFiles) {
    const std::vector<AnalyticsEvent> lines = ReadPendingLines(pending);
    const std::size_t applied = db ? std::min(AppliedLines(db, pending.filename().string()), lines.size()) : 0;
    events.insert(events.end(), lines.begin() + static_cast<std::ptrdiff_t>(applied), lines.end());
  }
  sqlite3_close(db);
  return events;
}

}  // namespace marksman::platform
