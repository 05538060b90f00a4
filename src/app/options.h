// The command line of `marksman`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace marksman {

struct AppOptions {
  bool headless = false;
  std::optional<long long> frames;      ///< stop after this many frames
  double frameTime = 1.0 / 60.0;        ///< seconds per frame without a real clock
  std::filesystem::path saveDir;        ///< empty: the user's data folder
  std::filesystem::path dataDir;        ///< empty: the game's data folder next to the build
  bool offline = false;
  std::string platform = "Android";
  std::string now;                      ///< ISO-8601 local date and time at start
  std::uint64_t seed = 1;
  std::optional<int> level;             ///< start "MainScene" at this level index (0-based)
  std::string script;                   ///< command script; "-" reads standard input
  std::string adConsent = "ask";        ///< ask, personalised, non-personalised: this run's answer to the ad choice, unsaved
  std::filesystem::path sandbox;        ///< sandbox services settings; empty: sandbox.json in the data folder
  bool analytics = false;               ///< print the stored analytics events and stop
  bool showcase = false;                ///< open the look-check scene instead of the game
  std::optional<int> viewer;            ///< open "MainScene" at this level index in the level viewer
  std::filesystem::path recordAudio;    ///< write what is heard to this WAV file, frames paced to real time; empty: none
  std::filesystem::path capture;        ///< write numbered screenshots into this folder; empty: none
  float captureInterval = 0.25f;        ///< seconds of game time between screenshots, > 0
  int supersize = 1;                    ///< screenshot size multiplier, 1..8
  int windowWidth = 1280;               ///< window pixels, 320..7680
  int windowHeight = 720;               ///< window pixels, 240..4320
  std::string safeArea;                 ///< "L,T,R,B" window pixels kept clear of controls; empty: none
  bool autoplay = false;                ///< the autoplay player plays `levels`
  std::string levels = "1";             ///< shown level numbers, "1-100" or "25"
  int runs = 1;                         ///< autoplay attempts of each level, >= 1
  std::string skill = "average";        ///< novice, average, expert; the report takes a comma list
  std::filesystem::path report;         ///< write the balance report into this folder; empty: play here
  float aimError = 1.0f;                ///< times the skill's aim spread, > 0
  int retries = 0;                      ///< times a lost level is played again before it is skipped
  int jobs = 0;                         ///< processes of the report; 0: one per processor
};

enum class ParseOutcome { Run, ExitOk, ExitUsage };

/// Parses the command line. On ExitUsage `message` holds a one-line error; on
/// ExitOk (--help) it holds the help text.
ParseOutcome ParseOptions(int argc, char** argv, AppOptions& options, std::string& message);

}  // namespace marksman
