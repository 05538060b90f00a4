// The sandbox's analytics store: every event appended, with its time, to a
// SQLite file beside the saved progress (analytics.db), or kept in memory when
// the game keeps its progress in memory (tests). `marksman --analytics` prints it.
//
// The game thread writes each event as one line to this run's pending file
// (analytics.db-pending-<stamp>-<pid>, a single append: a few microseconds)
// and queues it; a writer thread of the log commits each batch of queued
// events to the SQLite file in WAL mode and notes, in the same commit, how
// many of the run's lines it holds. An event is in the kernel's hands once
// Append returns, so a kill a frame later loses nothing, however slow the
// writer was to run: the next start (and `--analytics`) takes the lines a
// killed run left unapplied. A clean close removes the run's pending file.
// A file SQLite calls damaged (not a database, or corrupt) is moved aside
// with a timestamp and a fresh one made.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace marksman::platform {

struct AnalyticsEvent {
  /// The device's local date and time when it was logged, ISO-8601.
  std::string time;
  std::string name;
};

class AnalyticsLog {
 public:
  /// Starts the writer, which opens or creates the file; an empty path keeps
  /// the events in memory. A file that cannot be used is logged, and events are
  /// then kept in memory.
  explicit AnalyticsLog(const std::filesystem::path& file);
  /// Writes what is still queued, then closes the file.
  ~AnalyticsLog();
  AnalyticsLog(const AnalyticsLog&) = delete;
  AnalyticsLog& operator=(const AnalyticsLog&) = delete;

  /// Queues one event for the writer. Write failures are logged by the writer.
  void Append(std::string_view time, std::string_view name);
  /// Waits until every event queued so far is written (or has failed).
  void Flush();
  /// Every stored event, oldest first, after a Flush.
  std::vector<AnalyticsEvent> ReadAll();
  /// Where a damaged file was moved at open (empty when none was); after the writer has opened.
  std::filesystem::path movedAside();

 private:
  void Run(std::filesystem::path file);
  void Open(const std::filesystem::path& file);
  bool TryOpen(const std::string& path, int& errorCode);
  void CloseDb();
  void WriteBatch(const std::vector<AnalyticsEvent>& batch);
  void ApplyPendingFiles(const std::filesystem::path& file);
  void ForgetOwnPendingFile();

  std::mutex mutex_;  // guards the queue, the counts and the flags below
  std::condition_variable wake_;
  std::condition_variable written_;
  std::vector<AnalyticsEvent> queue_;
  std::uint64_t queuedCount_ = 0;
  std::uint64_t writtenCount_ = 0;
  bool opened_ = false;
  bool stop_ = false;
  std::filesystem::path movedAside_;
  // This run's pending file (-1 when events are kept in memory only) and how
  // many of its lines the database holds (the writer's count).
  int pendingFd_ = -1;
  std::filesystem::path pendingFile_;
  std::uint64_t appliedLines_ = 0;   // the writer's
  bool journalBehind_ = false;       // the writer's: a commit failed, the count stopped
  bool pendingFailed_ = false;       // under mutex_: a line could not be added (logged once)
  sqlite3_stmt* noteApplied_ = nullptr;
  std::mutex dbMutex_;  // guards the connection: the writer's, and ReadAll's after a Flush
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  std::thread writer_;  // last: started once the state above exists
};

/// The events stored in `file`, oldest first; nothing when it cannot be read.
std::optional<std::vector<AnalyticsEvent>> ReadAnalyticsFile(const std::filesystem::path& file);

}  // namespace marksman::platform
