#include "platform/paths.h"

#include <cstdlib>
#include <system_error>

namespace marksman::platform {

std::filesystem::path GameDataDir(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec && argv0) exe = std::filesystem::absolute(argv0, ec);
  for (std::filesystem::path dir = exe.parent_path(); !dir.empty() && dir != dir.parent_path();
       dir = dir.parent_path()) {
    if (std::filesystem::is_directory(dir / "data", ec)) return dir / "data";
  }
  return std::filesystem::path(MARKSMAN_SOURCE_DIR) / "data";
}

std::filesystem::path SaveDir() {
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

}  // namespace marksman::platform
