// The game as the program builds it for a headless run: the levels, the
// engine with a save folder of its own, every service the program installs
// (the sandbox networks and online services, the canvas), and the game's
// scenes. Benchmarks of the game's frames start from here, so they pay for
// what a real frame pays for.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/engine.h"

namespace marksman::bench {

/// A fresh, empty save folder under the temporary folder, unique to this process and `name`.
std::filesystem::path FreshSaveDir(const std::string& name);

/// Builds the game headless, as `marksman --headless` does, with its progress in `saveDir`.
std::unique_ptr<platform::Engine> MakeHeadlessGame(const std::filesystem::path& saveDir);

/// The menu's main screen is showing.
bool MainScreenShows(platform::Engine& engine);

/// The data folder of the source tree.
std::filesystem::path DataDir();

}  // namespace marksman::bench
