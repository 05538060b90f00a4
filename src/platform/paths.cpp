/*
 * Finds the folders the game reads from and writes to, and loads whole files through SDL.
 * GameDataDir only searches: its answer has to be handed to SetGameDataDir, which keeps it in one
 * static slot that ReadGameData puts in front of each relative name. Failed reads come back as an
 * empty optional plus a message in `error`.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <system_error>

#include <SDL.h>

namespace marksman::platform {

std::filesystem::path GameDataDir(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec && argv0) exe = std::filesystem::absolute(argv0, ec);
  // The walk ends at the filesystem root without testing it: for /opt/game/bin/app it tries
  // /opt/game/bin, /opt/game and /opt. An empty `exe` skips the loop and falls through to the
  // source tree.
  for (std::filesystem::path dir = exe.parent_path(); !dir.empty() && dir != dir.parent_path();
       dir = dir.parent_path()) {
    if (std::filesystem::is_directory(dir / "data", ec)) return dir / "data";
  }
  return std::filesystem::path(MARKSMAN_SOURCE_DIR) / "data";
}

std::filesystem::path SaveDir() {
  // A variable that is set but empty counts as unset, otherwise the result would be a relative
  // path.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "marksman";
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "marksman";
  }
  return std::filesystem::current_path() / "marksman-data";
}

std::vector<std::filesystem::path> FontDirs() {
  std::vector<std::filesystem::path> dirs;
  if (const char* dir = std::getenv("MARKSMAN_FONT_DIR"); dir && *dir) dirs.emplace_back(dir);
  dirs.emplace_back(std::filesystem::path(MARKSMAN_SOURCE_DIR) / "data" / "fonts");
  dirs.emplace_back("/usr/share/fonts/truetype/dejavu");
  dirs.emplace_back("/usr/share/fonts/dejavu");
  dirs.emplace_back("/usr/share/fonts/TTF");
  return dirs;
}

namespace {
std::filesystem::path& DataDirSlot() {
  // Until SetGameDataDir is called this is empty, so ReadGameData resolves names against the
  // working directory.
  static std::filesystem::path dir;
  return dir;
}
}  // namespace

void SetGameDataDir(const std::filesystem::path& dir) { DataDirSlot() = dir; }
const std::filesystem::path& CurrentGameDataDir() { return DataDirSlot(); }

std::optional<std::string> ReadGameData(std::string_view relativePath, std::string& error) {
  return ReadFileText(DataDirSlot() / std::filesystem::path(relativePath), error);
}

std::optional<std::string> ReadFileText(const std::filesystem::path& file, std::string& error) {
  // SDL's reader: on Android it also reads a relative path out of the package's assets.
  SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb");
  if (!rw) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  std::string text;
  char buffer[16384];
  for (;;) {
    const std::size_t got = SDL_RWread(rw, buffer, 1, sizeof buffer);
    if (got == 0) break;
    text.append(buffer, got);
  }
  SDL_RWclose(rw);
  // A folder opens on some systems and reads as nothing: not a data file either.
  std::error_code ec;
  // An empty regular file is still a success and returns an empty string; the folder test runs
  // only when nothing was read.
  if (text.empty() && std::filesystem::is_directory(file, ec)) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  return text;
}

}  // namespace marksman::platform
