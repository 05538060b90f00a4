// `marksman --autoplay`: the autoplay player on the levels of the command
// line, in this process (each attempt printed as one JSON line), or, with
// --report DIR, the balance report: the levels' runs spread over the
// machine's processors as separate headless copies of the game, progress on
// standard error, the figures written to DIR/balance.json and DIR/balance.png.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marksman::platform {
class Engine;
}

namespace marksman {

struct AppOptions;
class AutoplayPlayer;

/// "1-100", "25" or "1-3": shown level numbers, 1..100, first <= last.
std::optional<std::pair<int, int>> ParseLevelRange(std::string_view text);
/// "average" or "novice,average,expert"; nullopt when a name is unknown.
std::optional<std::vector<std::string>> ParseSkillList(std::string_view text);

/// The player for this run of the game, printing each attempt on standard
/// output (and, for a soak, the process's memory after each level).
std::unique_ptr<AutoplayPlayer> MakeAutoplayPlayer(platform::Engine& engine, const AppOptions& options);

/// The balance report; returns the process exit status.
int RunAutoplayReport(const AppOptions& options, const char* argv0);

}  // namespace marksman
