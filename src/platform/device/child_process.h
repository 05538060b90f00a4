// Other copies of the program run as child processes, for tools that spread
// their work over the machine's processors (the autoplay balance report):
// start one with its arguments, read its standard output line by line while
// it runs, and collect its exit status. Its standard error goes to a file or
// nowhere. Desktop only; on a phone Start reports that it cannot.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace marksman::platform {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;

  /// Starts `program` with `args` (not including the program itself). Its
  /// standard error goes to `errorFile`, or is dropped when that is empty.
  /// Nullopt with `error` set when it cannot be started.
  static std::optional<ChildProcess> Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                                           const std::filesystem::path& errorFile, std::string& error);

  /// Reads what the child wrote, up to `wait`; complete lines are appended to
  /// `lines` (without their line ends). False once its output has ended.
  bool ReadLines(std::vector<std::string>& lines, std::chrono::milliseconds wait);
  /// Waits for the child to end; its exit status, or -1 when killed by a signal.
  int Wait();
  bool running() const { return pid_ > 0; }

  /// Waits up to `wait` for any of `children` to have output or end.
  static void WaitForAny(const std::vector<ChildProcess*>& children, std::chrono::milliseconds wait);

 private:
  int pid_ = -1;
  int out_ = -1;
  std::string partial_;
};

/// Memory of this process: resident now and the peak so far, bytes.
struct ProcessMemory {
  std::size_t resident = 0;
  std::size_t peakResident = 0;
};
/// Nullopt where the system does not say.
std::optional<ProcessMemory> CurrentProcessMemory();

/// The running program's file (to start more copies of it); `argv0` when the system does not say.
std::filesystem::path ProgramPath(const char* argv0);

/// Processors this machine has, at least 1.
int ProcessorCount();

}  // namespace marksman::platform
