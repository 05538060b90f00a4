/*
 * Turns a fatal signal into a small text file that a later start finds and logs.
 * InstallCrashHandler copies the folder and build into fixed buffers, and OnFatalSignal builds the
 * report from those and its own stack buffers, then raises the signal again. ReportPreviousCrashes
 * shares no variables with the handler, just the crash-*.txt name pattern, so both sides must
 * change together.
 */
#include "platform/online/crash_reporter.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define MARKSMAN_HAVE_BACKTRACE 1
#endif

#include "platform/core/log.h"

namespace marksman::platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kPathMax = 1024;
constexpr std::size_t kBuildMax = 256;
constexpr const char* kReportedSuffix = ".reported";

// Filled before the handler is installed; the handler only reads them, since
// nothing but plain writes is safe inside a signal handler.
char gFolder[kPathMax];
char gBuild[kBuildMax];
bool gInstalled = false;
struct sigaction gPrevious[std::size(kSignals)];

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

// Decimal digits of `v` into `out`; returns the length. Signal-safe.
std::size_t FormatUnsigned(unsigned long long v, char* out) {
  // Digits come out lowest first and are reversed below: 305 fills tmp with 5, 0, 3. No terminator
  // is added, so callers put one at the returned length.
  char tmp[24];
  std::size_t n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v && n < sizeof tmp);
  for (std::size_t i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}

// Text that does not fit is cut, keeping one byte for the terminator; len carries the end from
// call to call.
void Append(char* buf, std::size_t& len, std::size_t cap, const char* text) {
  while (*text && len + 1 < cap) buf[len++] = *text++;
  buf[len] = 0;
}

void WriteAll(int fd, const char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0) {
    ssize_t w = write(fd, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<std::size_t>(w);
  }
}

void OnFatalSignal(int sig) {
  // A folder of at most 1023 characters, 52 more for the fixed parts and two 20-digit numbers, and
  // the terminator need 1076 of these 1088 bytes.
  char path[kPathMax + 64];
  std::size_t len = 0;
  Append(path, len, sizeof path, gFolder);
  Append(path, len, sizeof path, "/crash-");
  char num[24];
  num[FormatUnsigned(static_cast<unsigned long long>(time(nullptr)), num)] = 0;
  Append(path, len, sizeof path, num);
  Append(path, len, sizeof path, "-");
  num[FormatUnsigned(static_cast<unsigned long long>(getpid()), num)] = 0;
  Append(path, len, sizeof path, num);
  Append(path, len, sizeof path, ".txt");

  int fd = open(path, O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd >= 0) {
    char sigText[24];
    sigText[FormatUnsigned(static_cast<unsigned long long>(sig), sigText)] = 0;
    WriteAll(fd, "signal: ");
    WriteAll(fd, SignalName(sig));
    WriteAll(fd, " (");
    WriteAll(fd, sigText);
    WriteAll(fd, ")\nbuild: ");
    WriteAll(fd, gBuild);
    WriteAll(fd, "\ntime: ");
    WriteAll(fd, num);
    WriteAll(fd, "\nbacktrace:\n");
#ifdef MARKSMAN_HAVE_BACKTRACE
    void* frames[64];
    int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
#else
    WriteAll(fd, "(not available on this platform)\n");
#endif
    close(fd);
  }
  // Let the signal do what it would have done without us.
  signal(sig, SIG_DFL);
  // The signal is blocked while its handler runs, so this one stays pending and takes effect once
  // the handler returns.
  raise(sig);
}

}  // namespace

bool InstallCrashHandler(const CrashReporterDef& def) {
  std::error_code ec;
  std::filesystem::create_directories(def.folder, ec);
  if (ec || def.folder.string().size() + 1 > kPathMax) {
    LogError("crash reporting: cannot use the folder " + def.folder.string() + "; crashes will not be reported");
    return false;
  }
  // Both buffers start zeroed and the copies stop one byte short, so the text stays terminated; a
  // longer build is cut at 255 characters.
  std::strncpy(gFolder, def.folder.c_str(), kPathMax - 1);
  std::strncpy(gBuild, def.build.c_str(), kBuildMax - 1);
#ifdef MARKSMAN_HAVE_BACKTRACE
  // The first backtrace loads the unwinder, which must not happen inside the handler.
  void* warm[2];
  backtrace(warm, 2);
#endif
  // Installing twice would store our own handler in gPrevious, and uninstalling would then put
  // that back.
  if (gInstalled) return true;
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  // The default action returns as the handler is entered, so a second fault of the same kind
  // inside it cannot start it again.
  action.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &gPrevious[i]);
  gInstalled = true;
  Log("crash reporting: on; reports go to " + def.folder.string());
  return true;
}

void UninstallCrashHandler() {
  if (!gInstalled) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
  gInstalled = false;
}

std::vector<std::filesystem::path> ReportPreviousCrashes(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> reports;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return reports;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file(ec) || !name.starts_with("crash-") || !name.ends_with(".txt")) continue;
    reports.push_back(entry.path());
  }
  // Directory order is unspecified; names begin with the seconds, so sorting puts older reports
  // first while those numbers have equally many digits.
  std::sort(reports.begin(), reports.end());
  std::vector<std::filesystem::path> logged;
  for (const auto& report : reports) {
    std::ifstream in(report);
    std::string first;
    std::getline(in, first);
    in.close();
    std::filesystem::path marked = report;
    marked += kReportedSuffix;
    std::filesystem::rename(report, marked, ec);
    // A report that could not be renamed still ends in .txt, so the next start logs it again.
    if (ec) marked = report;
    LogWarning("crash reporting: the last run crashed (" + (first.empty() ? std::string("no details") : first) +
               "); report: " + marked.string());
    logged.push_back(marked);
  }
  return logged;
}

}  // namespace marksman::platform
