#include "platform/store/key_value_store.h"

#include <algorithm>
#include <ctime>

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

}  // namespace

KeyValueStore& Store() { return Engine::Current().store(); }

KeyValueStore::KeyValueStore(const std::filesystem::path& file) : file_(file) {
  if (file.empty()) {
    sqlite3_open(":memory:", &db_);
    Exec(db_, kSchema);
    sqlite3_prepare_v2(db_, kUpsert, -1, &upsert_, nullptr);
    state_ = SaveState::MemoryOnly;
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::string why;
  switch (OpenWritable(values_, why, kBusyMs)) {
    case OpenOutcome::Ok:
      state_ = SaveState::Saving;
      break;
    case OpenOutcome::Damaged:
      if (MoveAside(why)) {
        StartFresh();
      } else {
        state_ = SaveState::Held;
        blind_ = true;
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
  worker_ = std::thread([this] { WorkerLoop(); });
}

KeyValueStore::~KeyValueStore() {
  if (worker_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
  }
  std::lock_guard lock(mutex_);
  CommitCoalescedLocked();
  if (state_ == SaveState::Held) RetryLocked();
  Close();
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
  // Checkpoints are the worker's, never a commit's on the game thread.
  sqlite3_wal_autocheckpoint(db_, 0);
  sqlite3_wal_hook(db_, &KeyValueStore::OnWalCommit, this);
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
  // The worker must not be checkpointing the file while it changes name.
  std::lock_guard ck(checkpointMutex_);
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
  // The journal goes with the copy it belongs to; the shared memory is rebuilt.
  std::error_code sideEc;
  if (std::filesystem::exists(WithSuffix(file_, "-wal"), sideEc)) {
    std::filesystem::rename(WithSuffix(file_, "-wal"), WithSuffix(aside, "-wal"), sideEc);
  }
  std::filesystem::remove(WithSuffix(file_, "-shm"), sideEc);
  movedAside_ = aside;
  LogError("saved progress: " + file_.string() + " cannot be used (" + why + "); moved it to " + aside.string() +
           " and started fresh");
  return true;
}

void KeyValueStore::StartFresh() {
  ValueMap fresh;
  std::string why;
  if (OpenWritable(fresh, why, kBusyMs) == OpenOutcome::Ok) {
    state_ = SaveState::Saving;
    return;
  }
  Close();
  HoldLocked("cannot create it: " + why);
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

void KeyValueStore::RetryLocked() {
  nextRetry_ = Clock::now() + kRetryInterval;
  // A short busy wait: the game thread may be waiting for the lock.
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
  std::vector<std::pair<std::string_view, Entry>> writes;
  if (blind_) {
    // What the game played on with was not read from this file: the file's
    // values stay for the keys it has (this run never writes them), and only
    // keys it lacks are added.
    for (const auto& [key, e] : values_) {
      if (!onFile.count(key)) writes.emplace_back(key, e);
    }
    for (const auto& [key, e] : onFile) shadowed_.insert(key);
    if (!shadowed_.empty()) {
      Log("saved progress: " + file_.string() + " can be read again; it keeps the values it holds, and this run's "
          "changes to them are not saved");
    }
  } else {
    for (const auto& key : unsaved_) {
      if (auto it = values_.find(key); it != values_.end()) writes.emplace_back(it->first, it->second);
    }
  }
  const SaveState was = state_;
  state_ = SaveState::Saving;
  if (!CommitLocked(writes)) return;
  unsaved_.clear();
  blind_ = false;
  problem_.clear();
  if (was == SaveState::Held) Log("saved progress: saving to " + file_.string() + " again");
}

// ---------------------------------------------------------------- writing

int KeyValueStore::OnWalCommit(void* self, sqlite3*, const char*, int pages) {
  auto* store = static_cast<KeyValueStore*>(self);
  if (pages >= kCheckpointPages && !store->checkpointWanted_) {
    store->checkpointWanted_ = true;
    store->wake_.notify_all();
  }
  return SQLITE_OK;
}

bool KeyValueStore::CommitLocked(std::span<const std::pair<std::string_view, Entry>> writes) {
  if (state_ == SaveState::Held) {
    for (const auto& w : writes) unsaved_.emplace(w.first);
    return false;
  }
  std::vector<std::pair<std::string_view, Entry>> kept;
  if (!shadowed_.empty()) {
    for (const auto& w : writes) {
      if (!shadowed_.count(std::string(w.first))) kept.push_back(w);
    }
    writes = kept;
  }
  if (writes.empty() || !upsert_) return true;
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
  if (rc == SQLITE_OK) {
    ++commits_;
    return true;
  }

  std::string why = Why(db_, rc);
  if (IsDamage(rc)) {
    // The file went bad under us: keep it aside and rebuild it from memory.
    if (MoveAside(why)) {
      StartFresh();
      if (state_ == SaveState::Saving) {
        std::vector<std::pair<std::string_view, Entry>> all(values_.begin(), values_.end());
        return CommitLocked(all);
      }
    }
    blind_ = false;
  }
  for (const auto& w : writes) unsaved_.emplace(w.first);
  HoldLocked(why);
  return false;
}

void KeyValueStore::Remember(std::string_view key, const Entry& entry) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), entry);
  } else {
    it->second = entry;
  }
}

void KeyValueStore::SetInt(std::string_view key, std::int32_t value) {
  std::lock_guard lock(mutex_);
  Entry e = Entry::Int(value);
  Remember(key, e);
  if (auto it = coalesced_.find(std::string(key)); it != coalesced_.end()) coalesced_.erase(it);
  std::pair<std::string_view, Entry> w{key, e};
  CommitLocked({&w, 1});
}

void KeyValueStore::SetFloat(std::string_view key, float value) {
  std::lock_guard lock(mutex_);
  Entry e = Entry::Float(value);
  Remember(key, e);
  if (auto it = coalesced_.find(std::string(key)); it != coalesced_.end()) coalesced_.erase(it);
  std::pair<std::string_view, Entry> w{key, e};
  CommitLocked({&w, 1});
}

void KeyValueStore::SetFloatCoalesced(std::string_view key, float value) {
  std::lock_guard lock(mutex_);
  Remember(key, Entry::Float(value));
  if (!worker_.joinable()) return;  // in memory only: nothing to commit
  auto now = Clock::now();
  if (coalesced_.empty()) coalescedFirst_ = now;
  coalescedLast_ = now;
  coalesced_[std::string(key)] = value;
  wake_.notify_all();
}

void KeyValueStore::CommitCoalesced() {
  std::lock_guard lock(mutex_);
  CommitCoalescedLocked();
}

void KeyValueStore::CommitCoalescedLocked() {
  if (coalesced_.empty()) return;
  std::vector<std::pair<std::string_view, Entry>> writes;
  for (const auto& [key, value] : coalesced_) writes.emplace_back(key, Entry::Float(value));
  CommitLocked(writes);
  coalesced_.clear();
}

bool KeyValueStore::SetBatch(std::span<const KeyWrite> writes) {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string_view, Entry>> list;
  list.reserve(writes.size());
  for (const auto& w : writes) {
    Remember(w.key, w.entry);
    coalesced_.erase(w.key);
    list.emplace_back(w.key, w.entry);
  }
  return CommitLocked(list);
}

// ---------------------------------------------------------------- worker

void KeyValueStore::WorkerLoop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (checkpointWanted_) {
      checkpointWanted_ = false;
      lock.unlock();
      Checkpoint();
      lock.lock();
      continue;
    }
    auto now = Clock::now();
    if (!coalesced_.empty() &&
        (now >= coalescedLast_ + kSettle || now >= coalescedFirst_ + kMaxHold)) {
      CommitCoalescedLocked();
      continue;
    }
    if (state_ == SaveState::Held && now >= nextRetry_) {
      RetryLocked();
      continue;
    }
    auto until = Clock::time_point::max();
    if (!coalesced_.empty()) until = std::min(coalescedLast_ + kSettle, coalescedFirst_ + kMaxHold);
    if (state_ == SaveState::Held) until = std::min(until, nextRetry_);
    if (until == Clock::time_point::max()) {
      wake_.wait(lock);
    } else {
      wake_.wait_until(lock, until);
    }
  }
}

void KeyValueStore::Checkpoint() {
  {
    // Its own connection: the game thread's commits go on while it copies.
    std::lock_guard ck(checkpointMutex_);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, kBusyMs);
      // Reading the schema makes the connection see the file's WAL mode.
      Exec(db, "PRAGMA schema_version");
      int logPages = 0, copied = 0;
      int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
      if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
        Log(std::string("saved progress: checkpoint of ") + file_.string() + " failed: " + sqlite3_errmsg(db));
      }
    }
    sqlite3_close(db);
  }
  std::lock_guard lock(mutex_);
  ++checkpoints_;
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

void KeyValueStore::RetryNow() {
  std::lock_guard lock(mutex_);
  if (state_ == SaveState::Held) RetryLocked();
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
