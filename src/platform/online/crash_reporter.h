// Crash reporting: once switched on, a fatal signal (a crash, an abort) writes
// a report into the crashes folder (signal, build, backtrace) before the
// process dies; the next start logs that the last run crashed.
//
// Desktop and Android both deliver POSIX signals; the backtrace needs glibc's
// execinfo and is left out where it is missing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace marksman::platform {

struct CrashReporterDef {
  /// Folder the reports go to (created if missing).
  std::filesystem::path folder;
  /// What the report names as the build ("marksman 0.1.0 Debug").
  std::string build;
};

/// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. The
/// handler writes one report file, puts the default action back and raises
/// the signal again, so the process still ends as it would have. A later call
/// only changes the folder and build. False (with a log line) when the folder
/// cannot be created.
bool InstallCrashHandler(const CrashReporterDef& def);
/// Removes the handler (tests).
void UninstallCrashHandler();

/// Reports in `folder` that no start has logged yet: logs one line for each
/// ("crash reporting: the last run crashed ...") and marks it as logged.
/// Returns the reports it logged, as they are named now.
std::vector<std::filesystem::path> ReportPreviousCrashes(const std::filesystem::path& folder);

}  // namespace marksman::platform
