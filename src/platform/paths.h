// Where the game reads its data and writes its progress: the only place that
// knows the operating system's folders. This desktop (Linux) version follows
// the XDG rules; a phone build replaces this unit with one that answers from
// the package's read-only assets and the app's internal storage.
#pragma once

#include <filesystem>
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

/// Where font files are looked for, first hit wins: $MARKSMAN_FONT_DIR, the
/// game's data/fonts, then the system's font folders.
std::vector<std::filesystem::path> FontDirs();

}  // namespace marksman::platform
