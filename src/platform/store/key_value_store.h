// The persistent key-value store: 32-bit integers and floats under text keys,
// kept in one SQLite file (WAL journal). Every set is committed at once, so
// nothing is lost when the process is killed; reads come from memory.
//
// Only a file SQLite calls damaged (not a database, corrupt, or a database of
// another shape) is moved aside, under a name that never replaces an earlier
// copy, and the store starts fresh. A file that is fine but cannot be written
// right now (disk full, read-only folder, locked by another program) is left
// untouched: the game plays on with the values read from it, says once why
// progress cannot be saved, retries every few seconds and writes everything
// it holds as soon as the file takes it.
//
// A worker thread copies the journal back into the file (the checkpoint), so
// the game thread never waits for it, and commits the coalesced writes of
// values that change every frame (a volume slider being dragged).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace marksman::platform {

class KeyValueStore {
 public:
  struct Entry {
    bool isFloat = false;
    std::int32_t intValue = 0;
    float floatValue = 0.0f;
    static Entry Int(std::int32_t v) { return Entry{false, v, 0.0f}; }
    static Entry Float(float v) { return Entry{true, 0, v}; }
  };
  /// One key of a batch write.
  struct KeyWrite {
    std::string key;
    Entry entry;
  };
  enum class SaveState {
    Saving,    ///< every set reaches the file
    Held,      ///< the file cannot take sets right now: they are held in memory and retried
    MemoryOnly ///< no file (an empty path): nothing is kept past the run
  };

  /// Opens (or creates) the store at `file`. An empty path keeps it in memory only.
  explicit KeyValueStore(const std::filesystem::path& file);
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  /// The value under `key`; 0 when absent or stored as a float.
  std::int32_t GetInt(std::string_view key) const;
  void SetInt(std::string_view key, std::int32_t value);
  /// The value under `key`; 0.0 when absent or stored as an integer.
  float GetFloat(std::string_view key) const;
  void SetFloat(std::string_view key, float value);
  bool HasKey(std::string_view key) const;

  /// Sets a float that changes every frame (a slider under a finger): reads
  /// see it at once, the file gets it in one commit once the value has been
  /// still for kSettle, and never later than kMaxHold after it first changed.
  void SetFloatCoalesced(std::string_view key, float value);
  /// Time a coalesced value must stay still before it is committed.
  static constexpr std::chrono::milliseconds kSettle{150};
  /// Longest a coalesced value waits for its commit (what a kill can take).
  static constexpr std::chrono::milliseconds kMaxHold{500};
  /// Commits coalesced values now (closing, tests).
  void CommitCoalesced();

  /// Sets every key of `writes` in one transaction: the file gets all of them
  /// or none (a purchase and what it grants). Reads see all of them at once
  /// either way; false when the file did not take them now (they are held and
  /// retried together, as any set is).
  bool SetBatch(std::span<const KeyWrite> writes);

  /// Every key with its value as text, sorted by key (dumps, tests).
  std::vector<std::pair<std::string, double>> Entries() const;
  std::vector<std::pair<std::string, Entry>> TypedEntries() const;

  const std::filesystem::path& file() const { return file_; }
  /// Where a damaged file was last moved, if one was.
  std::filesystem::path movedAside() const;
  SaveState saveState() const;
  /// Why progress cannot be saved right now; empty while saving.
  std::string saveProblem() const;
  /// Tries the file again now instead of at the next retry (tests; the
  /// worker retries every kRetryInterval by itself).
  void RetryNow();
  static constexpr std::chrono::seconds kRetryInterval{3};
  /// Journal size, in pages, at which the worker checkpoints.
  static constexpr int kCheckpointPages = 1000;
  /// Checkpoints the worker has run (benchmarks, tests).
  int checkpointsRun() const;
  /// Transactions the file has taken, on either thread (benchmarks, tests).
  int commitsRun() const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using ValueMap = std::unordered_map<std::string, Entry, Hash, std::equal_to<>>;
  enum class OpenOutcome { Ok, Damaged, Unavailable };

  OpenOutcome OpenWritable(ValueMap& values, std::string& why, int busyMs);
  bool ReadOnlyValues(ValueMap& values, std::string& why);
  void Close();
  bool MoveAside(const std::string& why);
  void StartFresh();
  void Remember(std::string_view key, const Entry& entry);
  bool CommitLocked(std::span<const std::pair<std::string_view, Entry>> writes);
  void HoldLocked(std::string why);
  void RetryLocked();
  void CommitCoalescedLocked();
  void WorkerLoop();
  void Checkpoint();
  static int OnWalCommit(void* self, sqlite3* db, const char* name, int pages);

  ValueMap values_;  // written on the game thread under mutex_; read there without it
  std::filesystem::path file_;
  std::filesystem::path movedAside_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  SaveState state_ = SaveState::MemoryOnly;
  std::string problem_;
  bool blind_ = false;               // held without having read the file's values
  std::set<std::string> unsaved_;    // keys set while held
  std::chrono::steady_clock::time_point nextRetry_{};
  std::map<std::string, float> coalesced_;
  std::chrono::steady_clock::time_point coalescedFirst_{}, coalescedLast_{};
  bool checkpointWanted_ = false;
  int checkpoints_ = 0;
  int commits_ = 0;                  // under mutex_, as every commit is
  std::set<std::string> shadowed_;   // keys the file kept while this run could not read it
  std::mutex checkpointMutex_;       // held while the worker checkpoints
  bool stopping_ = false;
  std::thread worker_;
};

/// The running engine's store.
KeyValueStore& Store();

}  // namespace marksman::platform
