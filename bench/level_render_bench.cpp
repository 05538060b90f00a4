// Rendered frames of real levels: the game as the program builds it, in a
// window under Xvfb (Mesa's software renderer), playing the busiest level
// of each environment at rest, at 1280x720 and 2400x1080. Reports frames per
// second beside the CPU time per frame of the game's thread and of every
// thread (the software renderer draws on threads of its own).
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/engine_services.h"
#include "game_setup.h"
#include "level_play/level_catalog.h"
#include "platform/ads/sandbox_services.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/online/sandbox_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/button.h"
#include "platform/ui/presentation.h"
#include "scenes/game_scenes.h"
#include "support/virtual_display.h"

namespace {

using namespace marksman;
using namespace marksman::platform;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = -1.0;
  if (in) in >> load;
  return load;
}

struct WindowedLevel {
  std::unique_ptr<testing::VirtualDisplay> display;
  Window window;
  std::unique_ptr<Engine> engine;
  Presentation presentation;
  std::string error;

  bool Open(int level, glm::ivec2 size) {
    if (!std::getenv("DISPLAY") || testing::VirtualDisplay::Available()) {
      display = testing::VirtualDisplay::Start(size.x, size.y, error);
      if (!display) return false;
    }
    ConfigureLog(LogOptions{.folder = {}, .toStderr = false, .verbose = false});
    if (!LevelCatalog::HasCurrent()) {
      if (auto catalog = LevelCatalog::Load(bench::DataDir() / "levels.json", error)) {
        LevelCatalog::SetCurrent(std::move(*catalog));
      }
    }
    WindowDef def;
    def.width = size.x;
    def.height = size.y;
    def.vsync = false;
    if (!window.Open(def, error)) return false;
    EngineConfig config;
    config.saveDir = bench::FreshSaveDir("level-render-" + std::to_string(level));
    config.dataDir = bench::DataDir();
    engine = std::make_unique<Engine>(config);
    InstallServices(*engine);
    RegisterGameScenes(engine->scenes());
    InstallSandboxServices(*engine, LoadSandboxSettings(SandboxSettingsFile(config.dataDir, {})));
    presentation = InstallRenderAndUi(*engine, &window);
    StartAtLevel(*engine, level);
    return true;
  }
  void Frame() {
    window.PollEvents(engine->input());
    engine->Frame(1.0 / 60.0);
    window.Present();
  }
  ~WindowedLevel() { engine.reset(); }
};

// Arguments: level index, window width (the height follows: 720 or 1080),
// and 1 to keep the level's intro card up (0 plays past it).
void BM_LevelRenderedFrame(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const glm::ivec2 size = state.range(1) >= 2400 ? glm::ivec2(2400, 1080) : glm::ivec2(1280, 720);
  const bool intro = state.range(2) != 0;
  WindowedLevel s;
  if (!s.Open(level, size)) {
    state.SkipWithError(("no window: " + s.error).c_str());
    return;
  }
  for (int i = 0; i < 60; ++i) s.Frame();
  if (!intro) {
    // PLAY on the intro card, as the player would: the level at rest.
    GameObject* play = s.engine->FindObject("PlayButton");
    Button* button = play ? play->GetComponent<Button>() : nullptr;
    if (!button) {
      state.SkipWithError("the level has no PlayButton");
      return;
    }
    button->onClick.Invoke();
  }
  for (int i = 0; i < 180; ++i) s.Frame();  // the first uploads and the zoom settle
  const std::clock_t cpuStart = std::clock();
  const double mainStart = ThreadCpuSeconds();
  int mapDraws = 0;
  int movingFrames = 0;
  double copied = 0.0;
  double tilesShadowed = 0.0;
  double tilesLit = 0.0;
  for (auto _ : state) {
    s.Frame();
    tilesShadowed += s.presentation.renderer->stats().groundTilesShadowed;
    tilesLit += s.presentation.renderer->stats().groundTilesLit;
    mapDraws += s.presentation.renderer->stats().shadowMapDraws;
    movingFrames += s.presentation.renderer->stats().shadowMovingCasters > 0 ? 1 : 0;
    copied += s.presentation.renderer->stats().shadowTexelsCopied;
  }
  const double frames = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  const RenderStats& stats = s.presentation.renderer->stats();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["cpuMainThreadMs"] = 1000.0 * (ThreadCpuSeconds() - mainStart) / frames;
  state.counters["cpuAllThreadsMs"] = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC / frames;
  state.counters["draws"] = stats.drawCalls;
  state.counters["triangles"] = static_cast<double>(stats.triangles);
  // The share of frames that drew the still casters' map again, and that
  // drew moving casters over it.
  state.counters["mapRedraws"] = mapDraws / frames;
  state.counters["movingPasses"] = movingFrames / frames;
  state.counters["texelsCopied"] = copied / frames;
  // Tiles of the ground in the shadow map's area drawn with its lookups, and without (no shadow reaches them).
  state.counters["tilesShadowed"] = tilesShadowed / frames;
  state.counters["tilesLit"] = tilesLit / frames;
  state.counters["load1"] = LoadAverage();
}
// The busiest level of each environment (most props): desert, forest, snow,
// harbour, farm; and the last level. Then the first level behind its intro card.
BENCHMARK(BM_LevelRenderedFrame)
    ->ArgsProduct({{80, 86, 90, 95, 74, 99}, {1280, 2400}, {0}})
    ->Args({0, 1280, 1})
    ->Args({0, 2400, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
