/*
 * Runs the game binary as a child process and hands its exit status and output back to a test.
 * RunMarksman keeps the child's three streams in files inside a TempDir, waits for the child under
 * a time limit, then reads the files before the folder goes. The result's lines() splits stdout,
 * Dumps parses the JSON among those lines, and Has searches a list inside a dump.
 */
#include "support/engine_fixture.h"

#include <csignal>
#include <thread>
#include <chrono>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace marksman::testing {

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("marksman-test-" + std::to_string(getpid()) + "-" +
                                                    std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

// The error_code overload keeps a failed removal from throwing, which in a destructor would end
// the test program.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> ProcessResult::lines() const {
  std::vector<std::string> result;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) result.push_back(line);
  }
  return result;
}

// A line that starts with '{' but is not valid JSON makes parse throw, so a garbled dump is not
// passed over.
std::vector<nlohmann::json> Dumps(const ProcessResult& result) {
  std::vector<nlohmann::json> out;
  for (const std::string& line : result.lines()) {
    if (!line.empty() && line.front() == '{') out.push_back(nlohmann::json::parse(line));
  }
  return out;
}

bool Has(const nlohmann::json& list, const std::string& name) {
  for (const auto& item : list) {
    if (item == name) return true;
  }
  return false;
}

ProcessResult RunMarksman(const std::vector<std::string>& args, const std::string& stdinText) {
  TempDir io;
  std::filesystem::path inFile = io.path() / "stdin.txt";
  std::filesystem::path outFile = io.path() / "stdout.txt";
  std::filesystem::path errFile = io.path() / "stderr.txt";
  {
    std::ofstream in(inFile);
    in << stdinText;
  }
  ProcessResult result;
  pid_t pid = fork();
  if (pid == 0) {
    std::freopen(inFile.c_str(), "r", stdin);
    std::freopen(outFile.c_str(), "w", stdout);
    std::freopen(errFile.c_str(), "w", stderr);
    std::vector<char*> argv;
    std::string binary = MARKSMAN_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copy = args;
    // Runs answer the advertising choice for themselves unless they are about it.
    if (std::find(copy.begin(), copy.end(), "--ad-consent") == copy.end()) {
      // Added before argv takes its pointers, since growing the vector could move the strings.
      copy.insert(copy.end(), {"--ad-consent", "non-personalised"});
    }
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // Reached only when execv fails. _exit leaves out the exit handlers and stdio buffers copied
    // from the test program.
    _exit(127);
  }
  // A hung game must fail its test, not hang the suite: the child gets a
  // generous limit of real time, then is killed and the test told why.
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + kMarksmanTimeLimit;
  pid_t done = 0;
  // WNOHANG gives 0 while the child runs; its pid or -1 ends the loop.
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "marksman did not finish within " << kMarksmanTimeLimit.count() << " s and was killed";
  }
  // An exit code passes through as it is; a child ended by SIGKILL (9) gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  auto slurp = [](const std::filesystem::path& p) {
    std::ifstream f(p);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
  };
  result.out = slurp(outFile);
  result.err = slurp(errFile);
  return result;
}

}  // namespace marksman::testing
