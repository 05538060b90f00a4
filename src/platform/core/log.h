// The debug log: stderr, a file in the data folder, and a short in-memory
// history that the scripted driver's dumps show.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace marksman::platform {

void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);

struct LogOptions {
  /// Folder for marksman.log; empty keeps the log off disk.
  std::filesystem::path folder;
  /// Whether lines also go to stderr.
  bool toStderr = true;
  /// Debug-level lines (every Log call) are written; warnings and errors always are.
  bool verbose = true;
};
void ConfigureLog(const LogOptions& options);

/// The last `count` messages, oldest first, without time stamps.
std::vector<std::string> RecentLog(std::size_t count);
/// Forgets the in-memory history (tests).
void ClearRecentLog();

}  // namespace marksman::platform
