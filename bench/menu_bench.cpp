// Start-up of the menu, headless: from an empty process to the first frame
// in which the main screen shows. A start has two parts that cost: building
// the game (engine, services, the sandbox networks, the menu scene with its
// range, its 100 level buttons and its first layout) and the 2-second
// start-up bar, 120 frames at the fixed 1/60 s of headless runs.
//
// The first benchmark runs once, but other benchmarks of this program may
// have made the shared sounds and icons already: the start of a fresh
// process is BM_ColdStartToFirstMenuFrame (frame_budget_bench.cpp). The
// others repeat with those shared caches warm.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/engine_services.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ads/sandbox_services.h"
#include "platform/online/sandbox_settings.h"
#include "platform/ui/button.h"
#include "platform/ui/presentation.h"
#include "platform/ui/ui_system.h"
#include "scenes/game_scenes.h"

namespace marksman {
namespace {

using namespace platform;

void QuietLog() { ConfigureLog({.folder = {}, .toStderr = false, .verbose = false}); }

struct Game {
  std::unique_ptr<Engine> engine;

  Game() {
    QuietLog();
    engine = std::make_unique<Engine>(EngineConfig{});
    InstallServices(*engine);
    RegisterGameScenes(engine->scenes());
    InstallSandboxServices(*engine, SandboxSettings{});
    InstallRenderAndUi(*engine, nullptr);
    engine->StartWithScene(0);
  }
  bool MainScreenShows() const {
    GameObject* main = engine->FindObject("MainPanel");
    return main && main->activeInHierarchy();
  }
};

void RunToMainScreen(benchmark::State& state) {
  Game game;
  int frames = 0;
  while (!game.MainScreenShows() && frames < 1000) {
    game.engine->Frame();
    ++frames;
  }
  if (!game.MainScreenShows()) state.SkipWithError("the main screen never showed");
  state.counters["frames"] = frames;
}

void BM_MenuColdStartToMainScreen(benchmark::State& state) {
  for (auto _ : state) RunToMainScreen(state);
}
BENCHMARK(BM_MenuColdStartToMainScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MenuStartToMainScreen(benchmark::State& state) {
  for (auto _ : state) RunToMainScreen(state);
}
BENCHMARK(BM_MenuStartToMainScreen)->Unit(benchmark::kMillisecond);

// Only the building: the engine and services, the scene, and its first frame.
void BM_MenuStartToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    Game game;
    game.engine->Frame();
    benchmark::DoNotOptimize(game.engine->components().size());
  }
}
BENCHMARK(BM_MenuStartToFirstFrame)->Unit(benchmark::kMillisecond);

// One frame of the open level selection (100 buttons in the scroll view).
void BM_MenuLevelSelectionFrame(benchmark::State& state) {
  Game game;
  while (!game.MainScreenShows()) game.engine->Frame();
  GameObject* play = game.engine->FindObject("PlayButton");
  if (!play) {
    state.SkipWithError("no PlayButton");
    return;
  }
  play->GetComponent<Button>()->Click();
  game.engine->Frames(5);
  for (auto _ : state) game.engine->Frame();
}
BENCHMARK(BM_MenuLevelSelectionFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace marksman
