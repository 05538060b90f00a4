// Where the game reads its data and writes its progress: the only place that
// knows the operating system's folders. This desktop (Linux) version follows
// the XDG rules; a phone build replaces this unit with one that answers from
// the package's read-only assets and the app's internal storage.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marksman::platform {

/// The read-only game data (levels.json, sandbox settings, fonts): the first
/// "data" folder found beside the executable or above it, else the source tree
/// the game was built from. `argv0` is used where the executable cannot be
/// asked for its own path.
std::filesystem::path GameDataDir(const char* argv0);

/// The writable folder of the saved progress and the log: $XDG_DATA_HOME/marksman,
/// else ~/.local/share/marksman, else ./marksman-data.
std::filesystem::path SaveDir();

/// Where ReadGameData looks: the app sets the folder GameDataDir found (or
/// --data-dir named) at start. On a phone it is the package's assets.
void SetGameDataDir(const std::filesystem::path& dir);
const std::filesystem::path& CurrentGameDataDir();

/// The whole of a read-only game data file named relative to the game data
/// ("levels.json"), or nothing with `error` naming the file and why. Game
/// folders read their data through this, never by opening files themselves,
/// because on a phone the data is inside the package, not in a folder.
std::optional<std::string> ReadGameData(std::string_view relativePath, std::string& error);

/// The whole of a file named by path (a file given on the command line, a
/// test's own data file), through the same reader; nothing with `error` on failure.
std::optional<std::string> ReadFileText(const std::filesystem::path& file, std::string& error);

/// Where font files are looked for, first hit wins: $MARKSMAN_FONT_DIR, the
/// game's data/fonts, then the system's font folders.
std::vector<std::filesystem::path> FontDirs();

}  // namespace marksman::platform
