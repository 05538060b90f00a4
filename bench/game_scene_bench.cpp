// The game scene: building a level from the load request to its first frame,
// and one headless frame of a level being played.
#include <benchmark/benchmark.h>

#include <string>

#include "app/engine_services.h"
#include "game_setup.h"
#include "level_play/level_catalog.h"
#include "level_play/manger.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "scenes/game_scenes.h"

namespace {

using namespace marksman;
using namespace marksman::platform;

void LoadLevels() {
  if (LevelCatalog::HasCurrent()) return;
  std::string error;
  auto catalog = LevelCatalog::Load(std::string(MARKSMAN_SOURCE_DIR) + "/data/levels.json", error);
  if (catalog) LevelCatalog::SetCurrent(std::move(*catalog));
}

// The game as the program builds it: the sandbox services and the canvas
// cost a real frame time too.
std::unique_ptr<Engine> MakeGame() {
  LoadLevels();
  return bench::MakeHeadlessGame(bench::FreshSaveDir("game-scene"));
}

void BM_LevelSetUpToFirstFrame(benchmark::State& state) {
  auto engine = MakeGame();
  Manger::Level_No = static_cast<int>(state.range(0));
  engine->StartWithScene(1);
  engine->Frame();
  for (auto _ : state) {
    engine->scenes().LoadScene("MainScene");
    engine->Frame();  // the load takes effect at the end of this frame
    engine->Frame();  // the level's first frame: its start hooks build the level
  }
  state.SetLabel("level index " + std::to_string(state.range(0)) + "; includes one ordinary frame");
}
BENCHMARK(BM_LevelSetUpToFirstFrame)->Arg(0)->Arg(57)->Unit(benchmark::kMillisecond);

void BM_FrameOfARunningLevel(benchmark::State& state) {
  auto engine = MakeGame();
  Manger::Level_No = static_cast<int>(state.range(0));
  engine->StartWithScene(1);
  Time::SetScale(1.0f);
  engine->Frames(120);
  for (auto _ : state) engine->Frame();
  state.SetLabel("level index " + std::to_string(state.range(0)) + ", headless");
}
// 90: among the dearest levels to run (five NPCs, two of them walking).
BENCHMARK(BM_FrameOfARunningLevel)->Arg(0)->Arg(57)->Arg(90)->Unit(benchmark::kMicrosecond);

}  // namespace
