/*
 * Runs a program as a child with its output on a pipe, and reports figures about this process and
 * the machine. Start hands back an object holding the process id and the pipe's read end,
 * ReadLines turns the bytes into lines, and Wait collects the exit status. A positive pid_ means a
 * child still to be collected, and an out_ of 0 or more an open pipe. Read to the end before
 * calling Wait, which closes the pipe and drops what is unread.
 */
#include "platform/device/child_process.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#if defined(__linux__)
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace marksman::platform {

ChildProcess::~ChildProcess() {
  // Blocks until the child has ended, so that it does not stay behind as a zombie; a moved-from or
  // already collected object passes straight through.
  if (pid_ > 0) Wait();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), out_(other.out_), partial_(std::move(other.partial_)) {
  // The source gives up both handles, or its destructor would close the pipe and collect the child
  // under the new owner.
  other.pid_ = -1;
  other.out_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0) Wait();
    pid_ = other.pid_;
    out_ = other.out_;
    partial_ = std::move(other.partial_);
    other.pid_ = -1;
    other.out_ = -1;
  }
  return *this;
}

#if defined(__linux__)

std::optional<ChildProcess> ChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                                                const std::filesystem::path& errorFile, std::string& error) {
  int pipeFds[2];
  // Close-on-exec keeps other children from inheriting the write end, which would hold the pipe
  // open after this child has ended. The copy made by dup2 does not carry the flag, so the child's
  // standard output survives the exec.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  const std::string errorPath = errorFile.empty() ? std::string("/dev/null") : errorFile.string();
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  const std::string programText = program.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(programText.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  // posix_spawn returns the error number rather than setting errno, hence strerror(rc) below.
  const int rc = posix_spawn(&pid, programText.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent kept its own write end open, read would never report the end of the output.
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    error = "cannot start " + programText + ": " + std::strerror(rc);
    return std::nullopt;
  }
  ChildProcess child;
  child.pid_ = pid;
  child.out_ = pipeFds[0];
  return child;
}

bool ChildProcess::ReadLines(std::vector<std::string>& lines, std::chrono::milliseconds wait) {
  if (out_ < 0) return false;
  pollfd p{out_, POLLIN, 0};
  // A timeout gives true as well: false is kept for the end of the output.
  if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return true;
  char buffer[8192];
  const ssize_t n = read(out_, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) {
    // The last line may lack its line end; it is handed over here, as no more bytes will come.
    if (!partial_.empty()) lines.push_back(std::move(partial_));
    partial_.clear();
    close(out_);
    out_ = -1;
    return false;
  }
  partial_.append(buffer, static_cast<std::size_t>(n));
  // Holding "ab" and reading "c\nde\nf" gives the lines "abc" and "de"; "f" waits in partial_ for
  // the next read.
  std::size_t start = 0;
  for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(partial_.substr(start, end - start));
  }
  partial_.erase(0, start);
  return true;
}

int ChildProcess::Wait() {
  if (out_ >= 0) {
    close(out_);
    out_ = -1;
  }
  if (pid_ <= 0) return -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::WaitForAny(const std::vector<ChildProcess*>& children, std::chrono::milliseconds wait) {
  std::vector<pollfd> fds;
  for (ChildProcess* c : children) {
    if (c && c->out_ >= 0) fds.push_back({c->out_, POLLIN, 0});
  }
  // With no pipe open, sleeping keeps a caller's loop from spinning.
  if (fds.empty()) {
    std::this_thread::sleep_for(wait);
    return;
  }
  poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
}

std::optional<ProcessMemory> CurrentProcessMemory() {
  std::ifstream in("/proc/self/status");
  if (!in) return std::nullopt;
  ProcessMemory m;
  bool any = false;
  for (std::string line; std::getline(in, line);) {
    auto kb = [&line](const char* key) -> std::optional<std::size_t> {
      if (line.rfind(key, 0) != 0) return std::nullopt;
      // A line such as "VmRSS: 1234 kB" is read past the blanks up to the unit, giving 1234 * 1024
      // = 1263616 bytes.
      return static_cast<std::size_t>(std::strtoull(line.c_str() + std::strlen(key), nullptr, 10)) * 1024u;
    };
    if (auto v = kb("VmRSS:")) m.resident = *v, any = true;
    if (auto v = kb("VmHWM:")) m.peakResident = *v, any = true;
  }
  if (!any) return std::nullopt;
  return m;
}

#else

std::optional<ChildProcess> ChildProcess::Start(const std::filesystem::path&, const std::vector<std::string>&,
                                                const std::filesystem::path&, std::string& error) {
  error = "starting other processes is not available on this platform";
  return std::nullopt;
}
bool ChildProcess::ReadLines(std::vector<std::string>&, std::chrono::milliseconds) { return false; }
int ChildProcess::Wait() { return -1; }
void ChildProcess::WaitForAny(const std::vector<ChildProcess*>&, std::chrono::milliseconds wait) {
  std::this_thread::sleep_for(wait);
}
std::optional<ProcessMemory> CurrentProcessMemory() { return std::nullopt; }

#endif

std::filesystem::path ProgramPath(const char* argv0) {
  std::error_code ec;
#if defined(__linux__)
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (!ec) return exe;
#endif
  return std::filesystem::absolute(argv0 ? argv0 : "marksman", ec);
}

// hardware_concurrency may return 0 when the count is not known.
int ProcessorCount() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace marksman::platform
