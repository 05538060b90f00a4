#include "platform/store/key_value_store.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace marksman::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " is_float INTEGER NOT NULL,"
    " int_value INTEGER NOT NULL,"
    " float_value REAL NOT NULL)";
constexpr const char* kUpsert =
    "INSERT INTO kv (key, is_float, int_value, float_value) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT(key) DO UPDATE SET is_float = ?2, int_value = ?3, float_value = ?4";
// A file shorter than SQLite's header cannot hold a database.
constexpr std::uintmax_t kHeaderBytes = 100;
constexpr int kBusyMs = 2000;

// Down to the millisecond; MoveAside adds a counter when even that collides.
std::string Stamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&secs, &tm);
  char buf[48];
  std::size_t n = std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(ms));
  return buf;
}

bool IsDamage(int rc) {
  rc &= 0xff;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

std::string Why(sqlite3* db, int rc) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if ((rc & 0xff) == SQLITE_FULL) return "the disk is full";
  if ((rc & 0xff) == SQLITE_READONLY) return "the save folder is read-only (" + text + ")";
  if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) return "another program holds it locked";
  if ((rc & 0xff) == SQLITE_CANTOPEN) return "it cannot be opened (" + text + ")";
  return text;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The store's own table and nothing else; an empty database is a new store.
enum class Shape { Empty, Store, Other };
int ReadShape(sqlite3* db, Shape& shape) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master", -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  bool any = false, kv = false, other = false;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    any = true;
    std::string_view name(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    if (name == "kv") {
      kv = true;
    } else if (name != "sqlite_autoindex_kv_1") {
      other = true;
    }
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return rc;
  if (!any) {
    shape = Shape::Empty;
    return SQLITE_OK;
  }
  shape = Shape::Other;
  if (!kv || other) return SQLITE_OK;
  rc = sqlite3_prepare_v2(db, "PRAGMA table_info(kv)", -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  std::vector<std::string> columns;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return rc;
  if (columns == std::vector<std::string>{"key", "is_float", "int_value", "float_value"}) shape = Shape::Store;
  return SQLITE_OK;
}

// integrity_check, not quick_check: only the full check compares the key
// index with the table, and the table is a handful of rows.
int CheckIntegrity(sqlite3* db, bool& ok) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(st);
  ok = rc == SQLITE_ROW && sqlite3_column_text(st, 0) &&
       std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
  sqlite3_finalize(st);
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

template <typename Map>
int ReadValues(sqlite3* db, Map& values) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT key, is_float, int_value, float_value FROM kv", -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (!key) continue;
    KeyValueStore::Entry e;
    e.isFloat = sqlite3_column_int(st, 1) != 0;
    e.intValue = static_cast<std::int32_t>(sqlite3_column_int64(st, 2));
    e.floatValue = static_cast<float>(sqlite3_column_double(st, 3));
    values[std::string(key, static_cast<std::size_t>(sqlite3_column_bytes(st, 0)))] = e;
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::filesystem::path WithSuffix(const std::filesystem::path& p, const char* suffix) {
  std::filesystem::path out = p;
  out += suffix;
  return out;
}

// ---------------------------------------------------------------- set journal records
//
// One record per set (or batch), appended with one write:
//   u32 magic, u32 count, count x (u8 is_float, u32 key length, key bytes,
//   u32 value bits), u32 checksum of everything before it.
// A record cut short by a kill during its write, or damaged, fails its
// checksum; reading stops there and keeps the records before it.
constexpr std::uint32_t kRecordMagic = 0x4d4b5631;  // "MKV1"
constexpr const char* kJournalInfix = ".sets-";

void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint32_t Get32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return v;
}

// FNV-1a: enough to tell a torn or scribbled record from a whole one.
std::uint32_t Checksum(const char* p, std::size_t n) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(p[i]);
    h *= 16777619u;
  }
  return h;
}

std::uint32_t ValueBits(const KeyValueStore::Entry& e) {
  if (!e.isFloat) return static_cast<std::uint32_t>(e.intValue);
  std::uint32_t bits = 0;
  std::memcpy(&bits, &e.floatValue, sizeof bits);
  return bits;
}

// Reads whole records from `bytes` in order into `out`; returns how many
// bytes they took (the rest is a torn or damaged tail).
std::size_t ReadRecords(const std::string& bytes, std::vector<std::pair<std::string, KeyValueStore::Entry>>& out) {
  std::size_t at = 0;
  while (true) {
    const std::size_t start = at;
    auto need = [&](std::size_t n) { return bytes.size() - at >= n; };
    if (!need(8) || Get32(&bytes[at]) != kRecordMagic) return start;
    const std::uint32_t count = Get32(&bytes[at + 4]);
    at += 8;
    std::vector<std::pair<std::string, KeyValueStore::Entry>> entries;
    bool whole = true;
    for (std::uint32_t i = 0; i < count && whole; ++i) {
      if (!need(5)) {
        whole = false;
        break;
      }
      const bool isFloat = bytes[at] != 0;
      const std::uint32_t keyLength = Get32(&bytes[at + 1]);
      at += 5;
      if (!need(static_cast<std::size_t>(keyLength) + 4)) {
        whole = false;
        break;
      }
      std::string key = bytes.substr(at, keyLength);
      at += keyLength;
      const std::uint32_t bits = Get32(&bytes[at]);
      at += 4;
      KeyValueStore::Entry e;
      e.isFloat = isFloat;
      if (isFloat) {
        std::memcpy(&e.floatValue, &bits, sizeof bits);
      } else {
        e.intValue = static_cast<std::int32_t>(bits);
      }
      entries.emplace_back(std::move(key), e);
    }
    if (!whole || !need(4) || Get32(&bytes[at]) != Checksum(&bytes[start], at - start)) return start;
    at += 4;
    for (auto& e : entries) out.push_back(std::move(e));
  }
}

int OnWalCommit(void* due, sqlite3*, const char*, int pages) {
  if (pages >= KeyValueStore::kCheckpointPages) *static_cast<bool*>(due) = true;
  return SQLITE_OK;
}

}  // namespace


KeyValueStore& Store() { return Engine::Current().store(); }

KeyValueStore::KeyValueStore(const std::filesystem::path& file) : file_(file) {
  if (file.empty()) {
    state_ = SaveState::MemoryOnly;
    return;
  }
  // No other thread runs yet; the locks keep the rules the worker follows.
  std::lock_guard db(dbMutex_);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::string why;
  switch (OpenWritable(values_, why, kBusyMs)) {
    case OpenOutcome::Ok:
      state_ = SaveState::Saving;
      break;
    case OpenOutcome::Damaged:
      if (!MoveAside(why)) {
        state_ = SaveState::Held;
        blind_ = true;
      } else if (StartFresh(why)) {
        state_ = SaveState::Saving;
      } else {
        HoldLocked("cannot create it: " + why);
      }
      break;
    case OpenOutcome::Unavailable: {
      Close();
      values_.clear();
      std::string readWhy;
      blind_ = !ReadOnlyValues(values_, readWhy);
      if (blind_) values_.clear();
      HoldLocked(why + (blind_ ? "; nothing could be read from it either (" + readWhy + ")"
                               : "; playing on with the progress read from it"));
      break;
    }
  }
  ReplayJournals();
  std::uint64_t generation = journalGeneration_ + 1;
  const int fd = OpenJournal(generation);
  const int openErrno = errno;
  RotateJournalLocked(fd, generation);
  if (fd < 0 && state_ == SaveState::Saving) {
    journalFailing_ = true;
    LogError("saved progress: the set journal beside " + file_.string() + " cannot be created (" +
             std::strerror(openErrno) + "); a set made just before the game is killed can be lost");
  }
  worker_ = std::thread([this] { WorkerLoop(); });
}

KeyValueStore::~KeyValueStore() {
  if (state_ == SaveState::MemoryOnly && !worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  CommitCoalesced();
  CommitRound();
  RetryRound();
  std::lock_guard db(dbMutex_);
  Close();
  std::lock_guard lock(mutex_);
  if (journalFd_ >= 0) ::close(journalFd_);
  journalFd_ = -1;
  // Everything the journals hold is in the file: nothing for the next start to apply.
  if (state_ == SaveState::Saving && unsaved_.empty() && pending_.empty()) RemoveJournalsUpTo(journalGeneration_);
}

// ---------------------------------------------------------------- opening

KeyValueStore::OpenOutcome KeyValueStore::OpenWritable(ValueMap& values, std::string& why, int busyMs) {
  Close();
  std::error_code ec;
  const bool existed = std::filesystem::exists(file_, ec);
  if (existed) {
    auto size = std::filesystem::file_size(file_, ec);
    if (!ec && size == 0) {
      // Nothing was ever saved in it (a start killed while creating it).
      Log("saved progress: " + file_.string() + " is empty; starting fresh in it");
    } else if (!ec && size < kHeaderBytes) {
      why = "it is " + std::to_string(size) + " bytes long, too short for saved progress";
      return OpenOutcome::Damaged;
    }
  }
  int flags = SQLITE_OPEN_READWRITE | (existed ? 0 : SQLITE_OPEN_CREATE);
  int rc = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
  auto fail = [&](int code) {
    why = Why(db_, code);
    return IsDamage(code) ? OpenOutcome::Damaged : OpenOutcome::Unavailable;
  };
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, busyMs);
  // Closing must not copy a journal into a file that turns out damaged: the
  // copy kept aside stays as it was found.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  // Look before changing anything: a file of another shape is kept as it was.
  Shape shape = Shape::Empty;
  if ((rc = ReadShape(db_, shape)) != SQLITE_OK) return fail(rc);
  if (shape == Shape::Other) {
    why = "it is a database without the saved-progress table";
    return OpenOutcome::Damaged;
  }
  if (shape == Shape::Store) {
    bool ok = false;
    if ((rc = CheckIntegrity(db_, ok)) != SQLITE_OK) return fail(rc);
    if (!ok) {
      why = "its integrity check failed";
      return OpenOutcome::Damaged;
    }
  }
  // WAL keeps every committed set through a crash of the game; NORMAL sync is
  // enough for that (only a power cut can take the last sets).
  if ((rc = Exec(db_, "PRAGMA journal_mode=WAL")) != SQLITE_OK) return fail(rc);
  if ((rc = Exec(db_, "PRAGMA synchronous=NORMAL")) != SQLITE_OK) return fail(rc);
  // A journal that grew during a burst of sets is cut back once checkpointed.
  Exec(db_, "PRAGMA journal_size_limit=1048576");
  if (shape == Shape::Empty && (rc = Exec(db_, kSchema)) != SQLITE_OK) return fail(rc);
  values.clear();
  if ((rc = ReadValues(db_, values)) != SQLITE_OK) return fail(rc);
  if ((rc = sqlite3_prepare_v2(db_, kUpsert, -1, &upsert_, nullptr)) != SQLITE_OK) return fail(rc);
  sqlite3_busy_timeout(db_, kBusyMs);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  // Only the worker commits on this connection; it checkpoints after a commit
  // that left the WAL long, never inside one.
  sqlite3_wal_autocheckpoint(db_, 0);
  sqlite3_wal_hook(db_, &OnWalCommit, &walCheckpointDue_);
  return OpenOutcome::Ok;
}

bool KeyValueStore::ReadOnlyValues(ValueMap& values, std::string& why) {
  // A read-only folder cannot hold the shared-memory file: immutable reads
  // the file alone.
  for (const char* mode : {"ro", "ro&immutable=1"}) {
    sqlite3* db = nullptr;
    std::string uri = "file:" + file_.string() + "?mode=" + mode;
    int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_busy_timeout(db, 200);
      Shape shape = Shape::Empty;
      rc = ReadShape(db, shape);
      if (rc == SQLITE_OK && shape == Shape::Store) rc = ReadValues(db, values);
    }
    why = Why(db, rc);
    sqlite3_close(db);
    if (rc == SQLITE_OK) return true;
    values.clear();
  }
  return false;
}

void KeyValueStore::Close() {
  if (upsert_) sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool KeyValueStore::MoveAside(const std::string& why) {
  Close();
  std::filesystem::path aside = WithSuffix(file_, (".damaged-" + Stamp()).c_str());
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(aside, ec); ++n) {
    aside = WithSuffix(file_, (".damaged-" + Stamp() + "-" + std::to_string(n)).c_str());
  }
  std::filesystem::rename(file_, aside, ec);
  if (ec) {
    LogError("saved progress: " + file_.string() + " cannot be used (" + why + ") and could not be moved aside (" +
             ec.message() + "); it is left as it is and progress is kept in memory only");
    return false;
  }
  // The WAL goes with the copy it belongs to; the shared memory is rebuilt.
  // The set journal stays: its sets are this player's newest.
  std::error_code sideEc;
  if (std::filesystem::exists(WithSuffix(file_, "-wal"), sideEc)) {
    std::filesystem::rename(WithSuffix(file_, "-wal"), WithSuffix(aside, "-wal"), sideEc);
  }
  std::filesystem::remove(WithSuffix(file_, "-shm"), sideEc);
  {
    std::lock_guard lock(mutex_);
    movedAside_ = aside;
  }
  LogError("saved progress: " + file_.string() + " cannot be used (" + why + "); moved it to " + aside.string() +
           " and started fresh");
  return true;
}

bool KeyValueStore::StartFresh(std::string& why) {
  ValueMap fresh;
  if (OpenWritable(fresh, why, kBusyMs) == OpenOutcome::Ok) return true;
  Close();
  return false;
}

void KeyValueStore::HoldLocked(std::string why) {
  nextRetry_ = Clock::now() + kRetryInterval;
  wake_.notify_all();
  if (state_ == SaveState::Held && problem_ == why) return;
  const bool first = state_ != SaveState::Held;
  state_ = SaveState::Held;
  problem_ = std::move(why);
  if (first) {
    LogError("saved progress: progress cannot be saved right now to " + file_.string() + ": " + problem_ +
             "; it is kept in memory and saved as soon as the file can take it");
  }
}

// ---------------------------------------------------------------- the file's side

int KeyValueStore::WriteToFile(const Writes& writes) {
  if (writes.empty()) return SQLITE_OK;
  if (!upsert_) return SQLITE_MISUSE;
  const bool many = writes.size() > 1;
  int rc = many ? Exec(db_, "BEGIN IMMEDIATE") : SQLITE_OK;
  for (std::size_t i = 0; rc == SQLITE_OK && i < writes.size(); ++i) {
    const auto& [key, entry] = writes[i];
    // Keys are always bound, never spliced into the SQL text.
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(upsert_, 2, entry.isFloat ? 1 : 0);
    sqlite3_bind_int64(upsert_, 3, entry.intValue);
    sqlite3_bind_double(upsert_, 4, entry.floatValue);
    rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (many) {
    if (rc == SQLITE_OK) rc = Exec(db_, "COMMIT");
    if (rc != SQLITE_OK) Exec(db_, "ROLLBACK");
  }
  return rc;
}

bool KeyValueStore::CommitWrites(const Writes& writes, std::string& why) {
  if (writes.empty()) return true;
  int rc = WriteToFile(writes);
  if (rc == SQLITE_OK) {
    std::lock_guard lock(mutex_);
    ++commits_;
    return true;
  }
  why = Why(db_, rc);
  if (!IsDamage(rc)) return false;
  // The file went bad under us: keep it aside and rebuild it from memory.
  std::string freshWhy;
  if (!MoveAside(why) || !StartFresh(freshWhy)) {
    // Whatever file comes next needs every value, not only this batch.
    std::lock_guard lock(mutex_);
    for (const auto& [key, e] : values_) unsaved_.insert(key);
    blind_ = false;
    return false;
  }
  Writes all;
  {
    std::lock_guard lock(mutex_);
    all.assign(values_.begin(), values_.end());
  }
  rc = WriteToFile(all);
  std::lock_guard lock(mutex_);
  if (rc == SQLITE_OK) {
    ++commits_;
    return true;
  }
  why = Why(db_, rc);
  for (const auto& [key, e] : values_) unsaved_.insert(key);
  return false;
}

void KeyValueStore::CheckpointIfDue() {
  if (!walCheckpointDue_ || !db_) return;
  walCheckpointDue_ = false;
  int logPages = 0, copied = 0;
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
  if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
    Log(std::string("saved progress: checkpoint of ") + file_.string() + " failed: " + sqlite3_errmsg(db_));
  }
  std::lock_guard lock(mutex_);
  ++checkpoints_;
}

// ---------------------------------------------------------------- the set journal

std::filesystem::path KeyValueStore::JournalPath(std::uint64_t generation) const {
  return WithSuffix(file_, (kJournalInfix + std::to_string(generation)).c_str());
}

int KeyValueStore::OpenJournal(std::uint64_t& generation) {
  // Never one another store has open (two stores on one file: tests, tools).
  for (int tries = 0; tries < 64; ++tries, ++generation) {
    const int fd = ::open(JournalPath(generation).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void KeyValueStore::RotateJournalLocked(int nextFd, std::uint64_t nextGeneration) {
  if (journalFd_ >= 0 && journalFd_ != nextFd) ::close(journalFd_);
  journalFd_ = nextFd;
  journalBytes_ = 0;
  journalGeneration_ = nextGeneration;
  if (nextFd >= 0) liveJournals_.push_back(nextGeneration);
}

void KeyValueStore::RemoveJournalsUpTo(std::uint64_t generation) {
  std::error_code ec;
  std::erase_if(liveJournals_, [&](std::uint64_t g) {
    if (g > generation) return false;
    std::filesystem::remove(JournalPath(g), ec);
    return true;
  });
}

void KeyValueStore::AppendToJournalLocked(WriteViews writes) {
  if (journalFd_ < 0) return;
  record_.clear();
  Put32(record_, kRecordMagic);
  Put32(record_, static_cast<std::uint32_t>(writes.size()));
  for (const auto& [key, e] : writes) {
    record_.push_back(e.isFloat ? 1 : 0);
    Put32(record_, static_cast<std::uint32_t>(key.size()));
    record_.append(key);
    Put32(record_, ValueBits(e));
  }
  Put32(record_, Checksum(record_.data(), record_.size()));
  ssize_t n = -1;
  do {
    n = ::write(journalFd_, record_.data(), record_.size());
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(record_.size())) {
    journalBytes_ += record_.size();
    if (journalFailing_) {
      journalFailing_ = false;
      Log("saved progress: the set journal beside " + file_.string() + " is written again");
    }
    return;
  }
  const int err = n < 0 ? errno : ENOSPC;
  // A part of a record would only be skipped at the next start; take it off
  // so the records after it still count.
  if (n > 0 && ::ftruncate(journalFd_, static_cast<off_t>(journalBytes_)) != 0) {
    ::close(journalFd_);
    journalFd_ = -1;
  }
  if (!journalFailing_) {
    journalFailing_ = true;
    LogError("saved progress: the set journal beside " + file_.string() + " cannot be written (" +
             std::strerror(err) + "); a set made just before the game is killed can be lost");
  }
}

void KeyValueStore::ReplayJournals() {
  std::vector<std::uint64_t> found;
  const std::string prefix = file_.filename().string() + kJournalInfix;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::uint64_t g = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    auto [end, err] = std::from_chars(first, last, g);
    if (err == std::errc() && end == last) found.push_back(g);
  }
  if (found.empty()) return;
  std::sort(found.begin(), found.end());
  journalGeneration_ = found.back();
  liveJournals_ = found;

  Writes replayed;
  for (std::uint64_t g : found) {
    std::ifstream in(JournalPath(g), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::size_t whole = ReadRecords(bytes, replayed);
    if (whole < bytes.size()) {
      Log("saved progress: " + JournalPath(g).string() + ": the last " + std::to_string(bytes.size() - whole) +
          " bytes are not a whole set (a write cut off by the end of the game) and are skipped");
    }
  }
  if (replayed.empty()) {
    if (state_ == SaveState::Saving) RemoveJournalsUpTo(journalGeneration_);
    return;
  }
  // In order: a later set of a key wins, as it did in the run that made them.
  ValueMap latest;
  for (const auto& [key, e] : replayed) {
    values_[key] = e;
    latest[key] = e;
  }
  Log("saved progress: applied " + std::to_string(replayed.size()) + " sets that a run which did not close left in " +
      "its journal");
  if (state_ == SaveState::Saving) {
    std::string why;
    if (CommitWrites(Writes(latest.begin(), latest.end()), why)) {
      RemoveJournalsUpTo(journalGeneration_);
      return;
    }
    for (const auto& [key, e] : latest) unsaved_.insert(key);
    HoldLocked(why);
    return;
  }
  for (const auto& [key, e] : latest) unsaved_.insert(key);
}

// ---------------------------------------------------------------- the game thread's sets

void KeyValueStore::Remember(std::string_view key, const Entry& entry) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), entry);
  } else {
    it->second = entry;
  }
}

void KeyValueStore::SetLocked(WriteViews writes, bool coalesced) {
  for (const auto& [key, e] : writes) Remember(key, e);
  if (state_ == SaveState::MemoryOnly) return;
  AppendToJournalLocked(writes);
  bool wakeForStill = false;
  for (const auto& [key, e] : writes) {
    auto held = coalesced_.find(key);
    if (coalesced) {
      // It supersedes a direct set of the key still queued.
      if (auto it = pending_.find(key); it != pending_.end()) pending_.erase(it);
      if (held == coalesced_.end()) {
        coalesced_.emplace(std::string(key), e.floatValue);
        // The worker learns of the drag once, to time its still commit; later
        // values only move that time on, which it sees when it wakes.
        wakeForStill = true;
      } else {
        held->second = e.floatValue;
      }
      coalescedLast_ = Clock::now();
      continue;
    }
    // A later direct set wins over a coalesced one waiting for its commit.
    if (held != coalesced_.end()) coalesced_.erase(held);
    if (auto it = pending_.find(key); it != pending_.end()) {
      it->second = e;
    } else {
      pending_.emplace(std::string(key), e);
    }
  }
  if (coalesced) {
    if (wakeForStill) wake_.notify_one();
    return;
  }
  ++queued_;
  wake_.notify_one();
}

void KeyValueStore::SetInt(std::string_view key, std::int32_t value) {
  std::lock_guard lock(mutex_);
  const std::pair<std::string_view, Entry> w{key, Entry::Int(value)};
  SetLocked({&w, 1}, false);
}

void KeyValueStore::SetFloat(std::string_view key, float value) {
  std::lock_guard lock(mutex_);
  const std::pair<std::string_view, Entry> w{key, Entry::Float(value)};
  SetLocked({&w, 1}, false);
}

void KeyValueStore::SetFloatCoalesced(std::string_view key, float value) {
  std::lock_guard lock(mutex_);
  const std::pair<std::string_view, Entry> w{key, Entry::Float(value)};
  SetLocked({&w, 1}, true);
}

bool KeyValueStore::SetBatch(std::span<const KeyWrite> writes) {
  std::vector<std::pair<std::string_view, Entry>> list;
  list.reserve(writes.size());
  for (const auto& w : writes) list.emplace_back(w.key, w.entry);
  std::lock_guard lock(mutex_);
  SetLocked(list, false);
  // In memory only there is no file to hold them for: they are as kept as anything is.
  if (state_ == SaveState::MemoryOnly) return true;
  return state_ == SaveState::Saving && journalFd_ >= 0 && !journalFailing_;
}

void KeyValueStore::CommitCoalesced() {
  std::lock_guard lock(mutex_);
  if (coalesced_.empty()) return;
  for (const auto& [key, value] : coalesced_) {
    if (auto it = pending_.find(key); it != pending_.end()) {
      it->second = Entry::Float(value);
    } else {
      pending_.emplace(key, Entry::Float(value));
    }
  }
  coalesced_.clear();
  ++queued_;
  wake_.notify_one();
}

void KeyValueStore::Flush() {
  CommitCoalesced();
  std::unique_lock lock(mutex_);
  if (state_ == SaveState::MemoryOnly || !worker_.joinable()) return;
  const std::uint64_t target = queued_;
  wake_.notify_one();
  done_.wait(lock, [&] { return tried_ >= target || stopping_; });
}

// ---------------------------------------------------------------- the worker

void KeyValueStore::CommitRound() {
  std::lock_guard db(dbMutex_);
  {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) {
      tried_ = queued_;
      done_.notify_all();
      return;
    }
    if (state_ != SaveState::Saving) {
      // The retry takes them, with everything else held.
      for (const auto& [key, e] : pending_) unsaved_.insert(key);
      pending_.clear();
      tried_ = queued_;
      done_.notify_all();
      return;
    }
  }
  // Sets made from here on go to a new journal, so the old one can go once
  // the file holds what it records.
  std::uint64_t nextGeneration = journalGeneration_ + 1;
  const int nextFd = OpenJournal(nextGeneration);
  Writes batch;
  std::uint64_t upTo = 0;
  const std::uint64_t oldGeneration = journalGeneration_;
  {
    std::lock_guard lock(mutex_);
    batch.reserve(pending_.size() + coalesced_.size());
    for (auto& [key, e] : pending_) {
      if (!shadowed_.count(key)) batch.emplace_back(key, e);
    }
    // A slider still under a finger: its value is recorded only in the
    // journal that is about to go, so the file takes it now.
    for (const auto& [key, value] : coalesced_) {
      if (!pending_.count(key) && !shadowed_.count(key)) batch.emplace_back(key, Entry::Float(value));
    }
    pending_.clear();
    upTo = queued_;
    RotateJournalLocked(nextFd, nextGeneration);
  }
  std::string why;
  const bool ok = CommitWrites(batch, why);
  {
    std::lock_guard lock(mutex_);
    if (!ok) {
      for (const auto& [key, e] : batch) unsaved_.insert(key);
      HoldLocked(why);
    }
    tried_ = std::max(tried_, upTo);
    done_.notify_all();
  }
  if (ok) RemoveJournalsUpTo(oldGeneration);
  CheckpointIfDue();
}

void KeyValueStore::RetryRound() {
  std::lock_guard db(dbMutex_);
  {
    std::lock_guard lock(mutex_);
    if (state_ != SaveState::Held) return;
    nextRetry_ = Clock::now() + kRetryInterval;
  }
  // A short busy wait: the file was locked a moment ago.
  constexpr int kRetryBusyMs = 50;
  ValueMap onFile;
  std::string why;
  OpenOutcome outcome = OpenWritable(onFile, why, kRetryBusyMs);
  if (outcome == OpenOutcome::Damaged) {
    if (!MoveAside(why)) return;
    onFile.clear();
    outcome = OpenWritable(onFile, why, kRetryBusyMs);
  }
  if (outcome != OpenOutcome::Ok) {
    Close();
    return;
  }
  std::uint64_t nextGeneration = journalGeneration_ + 1;
  const int nextFd = OpenJournal(nextGeneration);
  const std::uint64_t oldGeneration = journalGeneration_;
  Writes writes;
  std::uint64_t upTo = 0;
  bool wasBlind = false;
  {
    std::lock_guard lock(mutex_);
    wasBlind = blind_;
    if (blind_) {
      // What the game played on with was not read from this file: the file's
      // values stay for the keys it has (this run never writes them), and only
      // keys it lacks are added.
      for (const auto& [key, e] : values_) {
        if (!onFile.count(key)) writes.emplace_back(key, e);
      }
      for (const auto& [key, e] : onFile) shadowed_.insert(key);
    } else {
      std::set<std::string> keys = unsaved_;
      for (const auto& [key, e] : pending_) keys.insert(key);
      for (const auto& [key, v] : coalesced_) keys.insert(key);
      for (const auto& key : keys) {
        if (shadowed_.count(key)) continue;
        if (auto it = values_.find(key); it != values_.end()) writes.emplace_back(it->first, it->second);
      }
    }
    for (const auto& [key, e] : pending_) unsaved_.insert(key);
    pending_.clear();
    upTo = queued_;
    RotateJournalLocked(nextFd, nextGeneration);
  }
  if (wasBlind && !onFile.empty()) {
    Log("saved progress: " + file_.string() + " can be read again; it keeps the values it holds, and this run's "
        "changes to them are not saved");
  }
  const bool ok = CommitWrites(writes, why);
  {
    std::lock_guard lock(mutex_);
    if (ok) {
      unsaved_.clear();
      blind_ = false;
      problem_.clear();
      state_ = SaveState::Saving;
      Log("saved progress: saving to " + file_.string() + " again");
    } else {
      HoldLocked(why);
    }
    tried_ = std::max(tried_, upTo);
    done_.notify_all();
  }
  if (ok) RemoveJournalsUpTo(oldGeneration);
  CheckpointIfDue();
}

void KeyValueStore::WorkerLoop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const auto now = Clock::now();
    if (!coalesced_.empty() && now >= coalescedLast_ + kStillCommit) {
      lock.unlock();
      CommitCoalesced();
      lock.lock();
      continue;
    }
    if (!pending_.empty()) {
      lock.unlock();
      CommitRound();
      lock.lock();
      continue;
    }
    if (state_ == SaveState::Held && now >= nextRetry_) {
      lock.unlock();
      RetryRound();
      lock.lock();
      continue;
    }
    auto until = Clock::time_point::max();
    if (!coalesced_.empty()) until = coalescedLast_ + kStillCommit;
    if (state_ == SaveState::Held) until = std::min(until, nextRetry_);
    if (until == Clock::time_point::max()) {
      wake_.wait(lock);
    } else {
      wake_.wait_until(lock, until);
    }
  }
}

void KeyValueStore::RetryNow() {
  RetryRound();
  CommitRound();
}

// ---------------------------------------------------------------- reading

std::int32_t KeyValueStore::GetInt(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() || it->second.isFloat ? 0 : it->second.intValue;
}

float KeyValueStore::GetFloat(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() || !it->second.isFloat ? 0.0f : it->second.floatValue;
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

std::filesystem::path KeyValueStore::movedAside() const {
  std::lock_guard lock(mutex_);
  return movedAside_;
}

KeyValueStore::SaveState KeyValueStore::saveState() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::string KeyValueStore::saveProblem() const {
  std::lock_guard lock(mutex_);
  return problem_;
}

int KeyValueStore::checkpointsRun() const {
  std::lock_guard lock(mutex_);
  return checkpoints_;
}

int KeyValueStore::commitsRun() const {
  std::lock_guard lock(mutex_);
  return commits_;
}

}  // namespace marksman::platform
