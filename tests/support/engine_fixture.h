// A headless engine for tests: scenes registered by the test, fixed 1/60 s
// frames, progress kept in memory unless a save folder is given.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"

namespace marksman::testing {

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : engine(platform::EngineConfig{}) {}

  /// Steps frames until `seconds` of game time have passed.
  void RunFor(double seconds) {
    double until = engine.time().time + seconds;
    for (int guard = 0; engine.time().time + 1e-9 < until && guard < 1000000; ++guard) engine.Frame();
  }
  /// Steps frames until `condition` holds (at most `maxFrames`); returns whether it did.
  bool RunUntil(const std::function<bool()>& condition, int maxFrames = 10000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (condition()) return true;
      engine.Frame();
    }
    return condition();
  }

  platform::Engine engine;
};

/// A fresh empty folder under the system's temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// Runs the game binary with `args`, feeding `stdinText`; returns exit status, stdout and stderr.
/// Without an `--ad-consent` among `args` the run answers the advertising
/// choice with non-personalised (unsaved), so the consent dialog holds nothing.
struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<std::string> lines() const;
};
/// Real seconds a run of the game binary may take before it is killed and its test fails.
inline constexpr std::chrono::seconds kMarksmanTimeLimit{120};
ProcessResult RunMarksman(const std::vector<std::string>& args, const std::string& stdinText = "");

/// The dumps a scripted run printed, in order (lines that start with '{').
std::vector<nlohmann::json> Dumps(const ProcessResult& result);
/// Whether a JSON list (a dump's "active", "analytics", ...) holds `name`.
bool Has(const nlohmann::json& list, const std::string& name);

}  // namespace marksman::testing
