// The sandbox's analytics store: every event appended, with its time, to a
// SQLite file beside the saved progress (analytics.db), or kept in memory when
// the game keeps its progress in memory (tests). `marksman --analytics` prints it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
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
  /// Opens or creates the file; an empty path keeps the events in memory. A
  /// file that cannot be used is logged, and events are then kept in memory.
  explicit AnalyticsLog(const std::filesystem::path& file);
  ~AnalyticsLog();
  AnalyticsLog(const AnalyticsLog&) = delete;
  AnalyticsLog& operator=(const AnalyticsLog&) = delete;

  /// Appends one event; false (with a log line) when it could not be written.
  bool Append(std::string_view time, std::string_view name);
  /// Every stored event, oldest first.
  std::vector<AnalyticsEvent> ReadAll() const;

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

/// The events stored in `file`, oldest first; nothing when it cannot be read.
std::optional<std::vector<AnalyticsEvent>> ReadAnalyticsFile(const std::filesystem::path& file);

}  // namespace marksman::platform
