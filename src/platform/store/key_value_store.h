// The persistent key-value store: 32-bit integers and floats under text keys,
// kept in one SQLite file (WAL journal); reads come from memory.
//
// A set never waits for SQLite on the game thread: it updates the values in
// memory, appends one record to the store's set journal (progress.db.sets-N,
// a single write of a few dozen bytes, so it is in the kernel's hands when the
// set returns and a kill a frame later loses nothing) and queues the key. A
// worker thread commits what is queued to the file, checkpoints the WAL on its
// own connection, and removes the journal files whose every record the file
// holds. The next start applies whatever a killed run left in the journal.
//
// Only a file SQLite calls damaged (not a database, corrupt, or a database of
// another shape) is moved aside, under a name that never replaces an earlier
// copy, and the store starts fresh. A file that is fine but cannot be written
// right now (disk full, read-only folder, locked by another program) is left
// untouched: the game plays on with the values read from it, says once why
// progress cannot be saved, retries every few seconds and writes everything
// it holds as soon as the file takes it.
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

  /// Opens (or creates) the store at `file` and applies what a killed run
  /// left in its journal. An empty path keeps it in memory only.
  explicit KeyValueStore(const std::filesystem::path& file);
  /// Commits everything set so far, then closes the file.
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  /// The value under `key`; 0 when absent or stored as a float.
  std::int32_t GetInt(std::string_view key) const;
  /// Reads see the value at once; the file gets it from the worker.
  void SetInt(std::string_view key, std::int32_t value);
  /// The value under `key`; 0.0 when absent or stored as an integer.
  float GetFloat(std::string_view key) const;
  void SetFloat(std::string_view key, float value);
  bool HasKey(std::string_view key) const;

  /// Sets a float that changes every frame (a slider under a finger): reads
  /// see it at once and the journal keeps it through a kill, but the file
  /// gets it in one commit when CommitCoalesced is called (the finger lets
  /// go), or once the value has been still for kStillCommit.
  void SetFloatCoalesced(std::string_view key, float value);
  /// Time a coalesced value nobody commits must stay still before the worker
  /// commits it by itself (a value changed from code, with no finger to let go).
  static constexpr std::chrono::milliseconds kStillCommit{1000};
  /// Hands the coalesced values to the worker for one commit; returns at once.
  void CommitCoalesced();

  /// Sets every key of `writes` in one transaction: the file gets all of them
  /// or none (a purchase and what it grants). Reads see all of them at once.
  /// True when they are kept through a kill from now on (the journal took
  /// them and the file is taking sets), or when the store has no file; false
  /// when the store holds them in memory for now (they are retried together,
  /// as any set is).
  bool SetBatch(std::span<const KeyWrite> writes);

  /// Waits until the worker has tried to commit every set made before the
  /// call, coalesced ones included (tests; the game never needs to wait).
  void Flush();

  /// Every key with its value as text, sorted by key (dumps, tests).
  std::vector<std::pair<std::string, double>> Entries() const;
  std::vector<std::pair<std::string, Entry>> TypedEntries() const;

  const std::filesystem::path& file() const { return file_; }
  /// Where a damaged file was last moved, if one was.
  std::filesystem::path movedAside() const;
  /// As the worker last found the file: a set the file refuses shows here
  /// once the worker has tried it (Flush waits for that).
  SaveState saveState() const;
  /// Why progress cannot be saved right now; empty while saving.
  std::string saveProblem() const;
  /// Commits what is queued and tries a file that refused sets again now,
  /// instead of at the next retry (tests; the worker retries every
  /// kRetryInterval by itself). Returns once both are done.
  void RetryNow();
  static constexpr std::chrono::seconds kRetryInterval{3};
  /// Journal size, in pages, at which the worker checkpoints.
  static constexpr int kCheckpointPages = 1000;
  /// Checkpoints the worker has run (benchmarks, tests).
  int checkpointsRun() const;
  /// Transactions the file has taken (benchmarks, tests).
  int commitsRun() const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using ValueMap = std::unordered_map<std::string, Entry, Hash, std::equal_to<>>;
  using Writes = std::vector<std::pair<std::string, Entry>>;
  using WriteViews = std::span<const std::pair<std::string_view, Entry>>;
  enum class OpenOutcome { Ok, Damaged, Unavailable };

  // The file's side; all under dbMutex_.
  OpenOutcome OpenWritable(ValueMap& values, std::string& why, int busyMs);
  bool ReadOnlyValues(ValueMap& values, std::string& why);
  void Close();
  bool MoveAside(const std::string& why);
  bool StartFresh(std::string& why);
  int WriteToFile(const Writes& writes);
  bool CommitWrites(const Writes& writes, std::string& why);
  void CheckpointIfDue();

  // The set journal.
  void AppendToJournalLocked(WriteViews writes);
  void ReplayJournals();
  int OpenJournal(std::uint64_t& generation);
  std::filesystem::path JournalPath(std::uint64_t generation) const;
  void RotateJournalLocked(int nextFd, std::uint64_t nextGeneration);
  void RemoveJournalsUpTo(std::uint64_t generation);

  // Game thread: under mutex_.
  void SetLocked(WriteViews writes, bool coalesced);
  void Remember(std::string_view key, const Entry& entry);
  void HoldLocked(std::string why);

  // Worker rounds: take dbMutex_, then mutex_ briefly.
  void CommitRound();
  void RetryRound();
  void WorkerLoop();

  ValueMap values_;  // written on the game thread under mutex_; read there without it
  std::filesystem::path file_;

  mutable std::mutex dbMutex_;  // the file, its connection and the journal files; taken before mutex_
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  bool walCheckpointDue_ = false;
  std::uint64_t journalGeneration_ = 0;         // of the journal sets go to now
  std::vector<std::uint64_t> liveJournals_;     // generations on disk, oldest first

  mutable std::mutex mutex_;  // everything below, and writes of values_
  std::condition_variable wake_;
  std::condition_variable done_;
  std::filesystem::path movedAside_;
  SaveState state_ = SaveState::MemoryOnly;
  std::string problem_;
  bool blind_ = false;               // held without having read the file's values
  std::set<std::string> unsaved_;    // keys set while held, or whose commit failed
  std::set<std::string> shadowed_;   // keys the file kept while this run could not read it
  std::chrono::steady_clock::time_point nextRetry_{};
  ValueMap pending_;                 // queued for the worker, newest value per key
  std::map<std::string, float, std::less<>> coalesced_;
  std::chrono::steady_clock::time_point coalescedLast_{};
  std::uint64_t queued_ = 0;         // sets queued so far
  std::uint64_t tried_ = 0;          // of those, how many the worker has tried
  int journalFd_ = -1;
  std::size_t journalBytes_ = 0;     // of the journal sets go to now
  bool journalFailing_ = false;
  std::string record_;               // the record being appended, reused
  int checkpoints_ = 0;
  int commits_ = 0;
  bool stopping_ = false;
  std::thread worker_;
};

/// The running engine's store.
KeyValueStore& Store();

}  // namespace marksman::platform
