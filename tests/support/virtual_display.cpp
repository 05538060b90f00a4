/*
 * Starts an X server as a child process and points DISPLAY at it for as long as the returned
 * object lives. Start finds the program on PATH, spawns it with a pipe and waits on that pipe for
 * the display number; the object then keeps the pid and the former DISPLAY. The destructor stops
 * the server and puts the variable back. DISPLAY belongs to the whole process, so overlapping
 * displays must be destroyed newest first.
 */
#include "support/virtual_display.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#if defined(__linux__)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace marksman::testing {

namespace {

std::string FindXvfb() {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // "/a:/b" is tried as /a (start 0) and /b (start 3); start then becomes 6, past the length 5,
  // and the loop ends.
  while (start <= p.size()) {
    std::size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::filesystem::path candidate = std::filesystem::path(p.substr(start, end - start)) / "Xvfb";
    std::error_code ec;
    if (!candidate.empty() && std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    start = end + 1;
  }
  return {};
}

}  // namespace

bool VirtualDisplay::Available() { return !FindXvfb().empty(); }

#if defined(__linux__)

std::unique_ptr<VirtualDisplay> VirtualDisplay::Start(int width, int height, std::string& error) {
  const std::string xvfb = FindXvfb();
  if (xvfb.empty()) {
    error = "Xvfb is not installed (Debian package xvfb)";
    return nullptr;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    error = "cannot make a pipe for Xvfb";
    return nullptr;
  }
  // Xvfb picks a free display number and writes it to the pipe.
  const std::string fd = std::to_string(fds[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args = {xvfb, "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up its write end so that, if Xvfb dies, read returns 0 and the wait below
  // ends early.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    error = "cannot start " + xvfb;
    return nullptr;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  for (int waited = 0; waited < 10000;) {
    int r = poll(&p, 1, 250);
    // A round counts as 250 ms even when poll returns sooner, so there are at most 40 rounds,
    // about 10 s.
    waited += 250;
    if (r <= 0) continue;
    char buffer[32];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    // The number may arrive in pieces; the newline marks it complete, and "99" then gives the name
    // ":99".
    number.append(buffer, static_cast<std::size_t>(n));
    if (number.find('\n') != std::string::npos) break;
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == '\r')) number.pop_back();
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    error = "Xvfb did not start";
    return nullptr;
  }
  std::unique_ptr<VirtualDisplay> display(new VirtualDisplay());
  display->pid_ = pid;
  display->name_ = ":" + number;
  // The old value is copied before setenv, which may invalidate the pointer getenv returned.
  if (const char* old = std::getenv("DISPLAY")) {
    display->hadDisplay_ = true;
    display->previousDisplay_ = old;
  }
  setenv("DISPLAY", display->name_.c_str(), 1);
  return display;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // A DISPLAY that was unset goes back to unset, not to an empty string.
  if (hadDisplay_) {
    setenv("DISPLAY", previousDisplay_.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

#else

std::unique_ptr<VirtualDisplay> VirtualDisplay::Start(int, int, std::string& error) {
  error = "a virtual display needs Linux and Xvfb";
  return nullptr;
}

VirtualDisplay::~VirtualDisplay() = default;

#endif

}  // namespace marksman::testing
