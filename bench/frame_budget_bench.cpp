// The frame budget's figures, measured on the game as the program builds it
// (game_setup.h): a cold start in a fresh process, the first level set-up
// after the menu for each environment (each in a fresh process too, since the
// first one pays for what later ones find made), one headless frame of every
// level, a ten-minute autoplay soak, a volume slider's drag as the store
// commits it, and one analytics event as the game thread sees it.
//
// Each benchmark runs once and reports its figures as counters; scripts/bench
// runs the program several times and prints the medians beside their goals.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ads_services/ad_consent.h"
#include "app/autoplay_player.h"
#include "child_modes.h"
#include "game_setup.h"
#include "level_play/level_catalog.h"
#include "level_play/manger.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/online/analytics_log.h"
#include "platform/paths.h"
#include "platform/scenes/scene_manager.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_driver_commands.h"
#include "platform/ui/ui_system.h"

namespace marksman::bench {

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// CPU microseconds the calling thread has used: steadier than the wall clock on a loaded machine.
double ThreadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return 1e6 * static_cast<double>(t.tv_sec) + 1e-3 * static_cast<double>(t.tv_nsec);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The number after `name ` in a child's output, or a negative value.
double Figure(const std::string& output, const std::string& name) {
  const std::string key = name + " ";
  auto at = output.find(key);
  if (at == std::string::npos) return -1.0;
  return std::strtod(output.c_str() + at + key.size(), nullptr);
}

// The first level of each environment, in the environments' order.
std::vector<int> FirstLevelOfEachEnvironment() {
  MakeHeadlessGame(FreshSaveDir("catalog"));  // loads the catalog once
  const LevelCatalog& catalog = LevelCatalog::Current();
  std::vector<int> out(catalog.environments.size(), -1);
  for (std::size_t i = 0; i < catalog.levels.size(); ++i) {
    const auto env = static_cast<std::size_t>(catalog.levels[i].record.Envirment);
    if (env < out.size() && out[env] < 0) out[env] = static_cast<int>(i);
  }
  std::erase(out, -1);
  return out;
}

// The levels read as the app reads them: on a thread of their own, started
// before the engine, while the menu is built and makes its first frame.
void StartLevelsAsTheAppDoes() {
  std::string error;
  std::optional<std::string> text = platform::ReadFileText(DataDir() / "levels.json", error);
  if (text) LevelCatalog::ParseInBackground(std::move(*text), "levels.json");
}

}  // namespace

// ------------------------------------------------------------------ children

int RunChild(std::string_view mode) {
  const auto start = Clock::now();
  if (mode.starts_with("cold-start:")) {
    // A save folder the parent names: an earlier run's, as a returning player's phone has one.
    StartLevelsAsTheAppDoes();
    auto engine = MakeHeadlessGame(std::filesystem::path(std::string(mode.substr(11))));
    engine->StartWithScene(0);
    engine->Frame();
    const double frameUs = Micros(Clock::now() - start);
    const double frameCpuUs = ThreadCpuMicros();
    // The app then waits for the levels to be found sound before the next frame.
    std::string error;
    if (!LevelCatalog::FinishBackgroundParse(error)) {
      std::fprintf(stderr, "marksman_bench: %s\n", error.c_str());
      std::_Exit(1);
    }
    std::printf("firstMenuFrameUs %.1f\nfirstMenuFrameCpuUs %.1f\nlevelsReadyUs %.1f\n", frameUs, frameCpuUs,
                Micros(Clock::now() - start));
    std::fflush(stdout);
    std::_Exit(0);  // the start is measured; tearing down is not part of it
  }
  if (mode.starts_with("setup:")) {
    const int level = std::atoi(std::string(mode.substr(6)).c_str());
    StartLevelsAsTheAppDoes();
    auto engine = MakeHeadlessGame(FreshSaveDir("setup"));
    engine->StartWithScene(0);
    engine->Frame();
    // As the app does after the first menu frame: the levels found sound.
    std::string error;
    if (!LevelCatalog::FinishBackgroundParse(error)) {
      std::fprintf(stderr, "marksman_bench: %s\n", error.c_str());
      std::_Exit(1);
    }
    int frames = 1;
    while (!MainScreenShows(*engine) && frames++ < 1000) engine->Frame();
    Manger::Level_No = level;
    const auto loadStart = Clock::now();
    const double cpuStart = ThreadCpuMicros();
    engine->scenes().LoadScene("MainScene");
    engine->Frame();  // the load takes effect at the end of this frame
    engine->Frame();  // the level's first frame: its start hooks build the level
    std::printf("setupUs %.1f\nsetupCpuUs %.1f\n", Micros(Clock::now() - loadStart), ThreadCpuMicros() - cpuStart);
    std::fflush(stdout);
    std::_Exit(0);
  }
  std::fprintf(stderr, "marksman_bench: unknown child mode %.*s\n", static_cast<int>(mode.size()), mode.data());
  return 2;
}

std::string_view RunChildProcess(std::string_view mode, std::string& output) {
  output.clear();
  // popen runs a shell, whose /proc/self/exe is the shell: name this program.
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return output;
  const std::string command = "'" + self + "' --child=" + std::string(mode);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pclose(pipe);
  if (status != 0) output.clear();
  return output;
}

// ------------------------------------------------------------------ benchmarks

namespace {

constexpr int kRuns = 7;

void BM_ColdStartToFirstMenuFrame(benchmark::State& state) {
  std::vector<double> runs;
  std::vector<double> cpu;
  std::vector<double> levelsReady;
  std::string out;
  const std::string saveDir = FreshSaveDir("cold").string();
  // The very first start also creates the saved progress and the analytics file.
  const double firstEver = Figure(std::string(RunChildProcess("cold-start:" + saveDir, out)), "firstMenuFrameUs");
  for (auto _ : state) {
    for (int i = 0; i < kRuns; ++i) {
      const std::string text(RunChildProcess("cold-start:" + saveDir, out));
      double us = Figure(text, "firstMenuFrameUs");
      if (us < 0) {
        state.SkipWithError("the cold-start child failed");
        return;
      }
      runs.push_back(us);
      cpu.push_back(Figure(text, "firstMenuFrameCpuUs"));
      levelsReady.push_back(Figure(text, "levelsReadyUs"));
    }
    state.SetIterationTime(Median(runs) / 1e6);
  }
  state.counters["medianMs"] = Median(runs) / 1000.0;
  state.counters["worstMs"] = *std::max_element(runs.begin(), runs.end()) / 1000.0;
  state.counters["mainThreadCpuMs"] = Median(cpu) / 1000.0;
  state.counters["firstEverStartMs"] = firstEver / 1000.0;
  // When the levels, read meanwhile on a thread of their own, were found sound.
  state.counters["levelsReadyMs"] = Median(levelsReady) / 1000.0;
  state.SetLabel("fresh process each run, saved progress from an earlier run; median of " + std::to_string(kRuns));
}
BENCHMARK(BM_ColdStartToFirstMenuFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstLevelSetUpAfterMenu(benchmark::State& state) {
  const std::vector<int> levels = FirstLevelOfEachEnvironment();
  std::vector<double> perEnvironment;
  std::vector<double> cpuPerEnvironment;
  std::string out;
  for (auto _ : state) {
    for (std::size_t e = 0; e < levels.size(); ++e) {
      std::vector<double> runs;
      std::vector<double> cpu;
      for (int i = 0; i < 3; ++i) {
        const std::string text(RunChildProcess("setup:" + std::to_string(levels[e]), out));
        double us = Figure(text, "setupUs");
        if (us < 0) {
          state.SkipWithError("the set-up child failed");
          return;
        }
        runs.push_back(us);
        cpu.push_back(Figure(text, "setupCpuUs"));
      }
      perEnvironment.push_back(Median(runs));
      cpuPerEnvironment.push_back(Median(cpu));
      state.counters["env" + std::to_string(e) + "Ms"] = perEnvironment.back() / 1000.0;
    }
    state.SetIterationTime(Median(perEnvironment) / 1e6);
  }
  state.counters["medianMs"] = Median(perEnvironment) / 1000.0;
  state.counters["worstMs"] = *std::max_element(perEnvironment.begin(), perEnvironment.end()) / 1000.0;
  state.counters["worstCpuMs"] = *std::max_element(cpuPerEnvironment.begin(), cpuPerEnvironment.end()) / 1000.0;
  state.SetLabel("fresh process, menu first; first level of each environment, median of 3 each");
}
BENCHMARK(BM_FirstLevelSetUpAfterMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One headless frame of each of the 100 levels, two seconds into play.
void BM_FrameOfEveryLevelAsPlayed(benchmark::State& state) {
  std::vector<double> perLevel;
  int worstLevel = -1;
  // MARKSMAN_BENCH_EACH_LEVEL=1 prints every level's median frame, to find the ones worth profiling.
  const bool eachLevel = std::getenv("MARKSMAN_BENCH_EACH_LEVEL") != nullptr;
  for (auto _ : state) {
    const int count = static_cast<int>(state.range(0));
    for (int level = 0; level < count; ++level) {
      auto engine = MakeHeadlessGame(FreshSaveDir("frames"));
      Manger::Level_No = level;
      engine->StartWithScene(1);
      Time::SetScale(1.0f);
      engine->Frames(120);
      std::vector<double> frames;
      frames.reserve(200);
      for (int f = 0; f < 200; ++f) {
        const auto t = Clock::now();
        engine->Frame();
        frames.push_back(Micros(Clock::now() - t));
      }
      perLevel.push_back(Median(frames));
      if (eachLevel) std::fprintf(stderr, "level %d: median frame %.2f us\n", level, perLevel.back());
      if (worstLevel < 0 || perLevel.back() > perLevel[static_cast<std::size_t>(worstLevel)]) worstLevel = level;
    }
    state.SetIterationTime(perLevel[static_cast<std::size_t>(worstLevel)] / 1e6);
  }
  state.counters["medianLevelUs"] = Median(perLevel);
  state.counters["worstLevelUs"] = perLevel[static_cast<std::size_t>(worstLevel)];
  state.counters["worstLevel"] = worstLevel;
  state.SetLabel("median frame of each level; time = the worst level's");
}
BENCHMARK(BM_FrameOfEveryLevelAsPlayed)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Counts the scene changes, so the soak tells set-up frames from steady ones.
class SceneLoads : public Service {
 public:
  void SceneLoaded(Scene&) override { ++loads; }
  int loads = 0;
};

// Ten minutes of game time of the autoplay player going through the levels
// from the first, headless, every frame timed. A frame that sets a scene up
// (a level starting, the result screen's way back) is a scene change and is
// reported apart from the steady frames around it.
void BM_AutoplaySoak(benchmark::State& state) {
  const int frameCount = static_cast<int>(state.range(0));
  std::vector<double> steady;
  std::vector<double> steadyCpu;  // the game thread's own CPU time: a frame the machine's load stretched is short here
  std::vector<double> setUp;
  steady.reserve(static_cast<std::size_t>(frameCount));
  steadyCpu.reserve(static_cast<std::size_t>(frameCount));
  int attempts = 0;
  for (auto _ : state) {
    auto engine = MakeHeadlessGame(FreshSaveDir("soak"));
    SceneLoads& loads = engine->AddService(std::make_unique<SceneLoads>());
    Manger::Level_No = 0;
    engine->StartWithScene(1);
    AutoplayPlan plan;
    plan.firstLevel = 1;
    plan.lastLevel = 100;
    plan.retries = 1000;
    AutoplayPlayer player(*engine, *AutoplaySkill::Named("expert"), plan, 7);
    for (int f = 0; f < frameCount && player.Tick(); ++f) {
      const int before = loads.loads;
      const double cpu = ThreadCpuMicros();
      const auto t = Clock::now();
      engine->Frame();
      const double wall = Micros(Clock::now() - t);
      if (loads.loads == before) {
        steady.push_back(wall);
        steadyCpu.push_back(ThreadCpuMicros() - cpu);
      } else {
        setUp.push_back(wall);
      }
    }
    attempts = static_cast<int>(player.attempts().size());
    state.SetIterationTime(steady.empty() ? 0.0 : *std::max_element(steady.begin(), steady.end()) / 1e6);
  }
  std::vector<double> sorted = steady;
  std::sort(sorted.begin(), sorted.end());
  auto at = [&](double q) { return sorted.empty() ? 0.0 : sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))]; };
  state.counters["longestSteadyUs"] = sorted.empty() ? 0.0 : sorted.back();
  state.counters["p999SteadyUs"] = at(0.999);
  state.counters["medianSteadyUs"] = at(0.5);
  state.counters["steadyOver2ms"] = static_cast<double>(std::count_if(steady.begin(), steady.end(), [](double us) { return us > 2000.0; }));
  std::sort(steadyCpu.begin(), steadyCpu.end());
  state.counters["longestSteadyCpuUs"] = steadyCpu.empty() ? 0.0 : steadyCpu.back();
  state.counters["p999SteadyCpuUs"] =
      steadyCpu.empty() ? 0.0 : steadyCpu[static_cast<std::size_t>(0.999 * static_cast<double>(steadyCpu.size() - 1))];
  state.counters["longestSetUpUs"] = setUp.empty() ? 0.0 : *std::max_element(setUp.begin(), setUp.end());
  state.counters["setUpFrames"] = static_cast<double>(setUp.size());
  state.counters["attempts"] = attempts;
  state.SetLabel("autoplay from level 1, headless, 1/60 s frames; time = the longest steady frame");
}
// 36000 frames of 1/60 s: ten minutes of play.
BENCHMARK(BM_AutoplaySoak)->Arg(36000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A finger on the menu's music slider for a second, moving every frame of
// 16 ms, then letting go: the store's commits meanwhile and after. The drag
// goes through the canvas as a player's does (press, moves, release), with
// the settings panel opened by its button.
void BM_SliderDragCommits(benchmark::State& state) {
  int during = 0;
  int after = 0;
  int moves = 0;
  for (auto _ : state) {
    moves = 0;
    // A returning player's menu: the advertising choice is made, so no dialog sits over it.
    SetAdConsentForRun(AdConsent::NonPersonalized);
    auto engine = MakeHeadlessGame(FreshSaveDir("slider"));
    engine->StartWithScene(0);
    UiSystem* ui = engine->GetService<UiSystem>();
    if (!ui) {
      state.SkipWithError("the game has no canvas");
      return;
    }
    // Presses and lets go of the control named `name` once it shows.
    auto control = [&](const char* name) -> RectTransform* {
      for (int f = 0; f < 1200; ++f) {
        ui->Layout();
        if (RectTransform* rt = DriverFindControl(*ui, name)) return rt;
        engine->Frame();
      }
      return nullptr;
    };
    RectTransform* settings = control("SettingButton");
    if (!settings) {
      state.SkipWithError("the menu never shows its settings button");
      return;
    }
    const int finger = ui->AcquireScriptPointer();
    const glm::vec2 button = DriverVisiblePoint(*ui, *settings);
    ui->QueuePointer({PointerPhase::Down, finger, button});
    engine->Frame();
    ui->QueuePointer({PointerPhase::Up, finger, button});
    engine->Frame();
    RectTransform* music = control("Music");
    if (!music) {
      state.SkipWithError("the settings panel shows no Music slider");
      return;
    }
    const glm::vec2 from = DriverVisiblePoint(*ui, *music);
    const float reach = music->rect().width() * 0.4f * (music->canvas() ? music->canvas()->ScaleFactor() : 1.0f);
    const KeyValueStore& store = engine->store();
    const int before = store.commitsRun();
    const auto t = Clock::now();
    ui->QueuePointer({PointerPhase::Down, finger, from});
    float last = store.GetFloat("Music");
    for (int f = 0; f < 60; ++f) {
      // Back and forth along the track, a new value every frame.
      const float k = static_cast<float>(f % 20) / 10.0f - 1.0f;
      ui->QueuePointer({PointerPhase::Move, finger, from + glm::vec2(reach * k, 0.0f)});
      engine->Frame();
      moves += store.GetFloat("Music") != last;
      last = store.GetFloat("Music");
      usleep(16000);
    }
    during = store.commitsRun() - before;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t).count());
    // The finger is off: the last value goes to the file.
    ui->QueuePointer({PointerPhase::Up, finger, from});
    ui->ReleaseScriptPointer(finger);
    for (int f = 0; f < 40; ++f) {
      engine->Frame();
      usleep(16000);
    }
    after = store.commitsRun() - before - during;
  }
  state.counters["duringDrag"] = during;
  state.counters["afterDrag"] = after;
  state.counters["framesTheValueMoved"] = moves;
  state.SetLabel("a drag of 60 frames, 16 ms apart, through the canvas, then 0.64 s still");
}
BENCHMARK(BM_SliderDragCommits)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// What logging one analytics event costs the thread that logs it.
void BM_AnalyticsEventOnGameThread(benchmark::State& state) {
  const auto file = FreshSaveDir("analytics") / "analytics.db";
  AnalyticsLog log(file);
  std::vector<double> calls;
  int n = 0;
  for (auto _ : state) {
    const std::string name = "Level_" + std::to_string(++n % 100) + "_Started";
    const auto t = Clock::now();
    log.Append("2026-12-25T10:00:00", name);
    calls.push_back(Micros(Clock::now() - t));
    // Events come a few at a time, seconds apart; a short pause lets a writer keep up.
    state.PauseTiming();
    usleep(200);
    state.ResumeTiming();
  }
  state.counters["medianUs"] = Median(calls);
  state.counters["worstUs"] = calls.empty() ? 0.0 : *std::max_element(calls.begin(), calls.end());
}
BENCHMARK(BM_AnalyticsEventOnGameThread)->Iterations(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace marksman::bench
