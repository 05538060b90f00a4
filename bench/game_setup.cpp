/*
 * Assembles the windowless game that benchmarks measure, and supplies the folders it reads and
 * writes. The game is returned unstarted: the caller picks a scene and runs frames.
 */
#include "game_setup.h"

#include <unistd.h>

#include "app/engine_services.h"
#include "level_play/level_catalog.h"
#include "platform/ads/sandbox_services.h"
#include "platform/core/log.h"
#include "platform/online/sandbox_settings.h"
#include "platform/ui/presentation.h"
#include "scenes/game_scenes.h"

namespace marksman::bench {

using namespace platform;

std::filesystem::path DataDir() { return std::filesystem::path(MARKSMAN_SOURCE_DIR) / "data"; }

// Clearing before creating means a second call with the same name in one process also starts
// empty, wiping what an earlier engine saved there.
std::filesystem::path FreshSaveDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("marksman-bench-" + std::to_string(getpid())) / name;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::unique_ptr<Engine> MakeHeadlessGame(const std::filesystem::path& saveDir) {
  ConfigureLog(LogOptions{.folder = {}, .toStderr = false, .verbose = false});
  // The current catalog outlives any one engine, so a second game in the process reuses it instead
  // of parsing the file again.
  if (!LevelCatalog::HasCurrent()) {
    std::string error;
    if (auto catalog = LevelCatalog::Load(DataDir() / "levels.json", error)) LevelCatalog::SetCurrent(std::move(*catalog));
  }
  EngineConfig config;
  config.saveDir = saveDir;
  config.dataDir = DataDir();
  config.headless = true;
  auto engine = std::make_unique<Engine>(config);
  InstallServices(*engine);
  RegisterGameScenes(engine->scenes());
  InstallSandboxServices(*engine, LoadSandboxSettings(SandboxSettingsFile(config.dataDir, {})));
  // The null stands where a windowed run passes its window.
  InstallRenderAndUi(*engine, nullptr);
  return engine;
}

bool MainScreenShows(Engine& engine) {
  GameObject* main = engine.FindObject("MainPanel");
  return main && main->activeInHierarchy();
}

}  // namespace marksman::bench
