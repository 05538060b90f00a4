// The engine core's costs: a busy frame, many waiting routines, and the store.
#include <chrono>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>
#include <unistd.h>

#include "platform/core/engine.h"

namespace {

using namespace marksman::platform;

class Spinner : public Component {
 public:
  float angle = 0.0f;
  void OnFrame() override { angle += Time::Delta() * 30.0f; }
};

void BM_FrameOfThousandObjects(benchmark::State& state) {
  Engine engine(EngineConfig{});
  for (int i = 0; i < 1000; ++i) engine.CreateObject("prop").AddComponent<Spinner>();
  engine.Frame();
  for (auto _ : state) engine.Frame();
  state.SetLabel("1000 objects, one every-frame hook each");
}
BENCHMARK(BM_FrameOfThousandObjects)->Unit(benchmark::kMicrosecond);

class Waiter : public Component {
 public:
  Routine Loop() {
    for (;;) co_await NextFrame{};
  }
};

void BM_ResumeTenThousandRoutines(benchmark::State& state) {
  Engine engine(EngineConfig{});
  Waiter& w = engine.CreateObject("waiters").AddComponent<Waiter>();
  for (int i = 0; i < 10000; ++i) w.StartRoutine(w.Loop());
  engine.Frame();
  for (auto _ : state) engine.Frame();
  state.SetItemsProcessed(state.iterations() * 10000);
  state.SetLabel("per frame; items = routines resumed");
}
BENCHMARK(BM_ResumeTenThousandRoutines)->Unit(benchmark::kMicrosecond);

class WaitersOnTime : public Component {
 public:
  Routine Loop() {
    for (;;) co_await WaitSeconds{100.0f};
  }
};

void BM_TenThousandRoutinesWaitingOnTime(benchmark::State& state) {
  Engine engine(EngineConfig{});
  auto& w = engine.CreateObject("waiters").AddComponent<WaitersOnTime>();
  for (int i = 0; i < 10000; ++i) w.StartRoutine(w.Loop());
  engine.Frame();
  for (auto _ : state) engine.Frame();
  state.SetItemsProcessed(state.iterations() * 10000);
  state.SetLabel("per frame; items = routines checked, none due");
}
BENCHMARK(BM_TenThousandRoutinesWaitingOnTime)->Unit(benchmark::kMicrosecond);

std::filesystem::path BenchFile(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / ("marksman-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / name;
  for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + s);
  return file;
}

void BM_StoreSetIntOurs(benchmark::State& state) {
  auto file = BenchFile("ours.db");
  KeyValueStore store(file);
  std::int32_t v = 0;
  for (auto _ : state) store.SetInt("Total_Score", ++v);
}
BENCHMARK(BM_StoreSetIntOurs)->Unit(benchmark::kMicrosecond);

// The longest single set in a run of 5,000 (five checkpoints' worth on a
// commit per set): what the game thread waits at worst. The commits and
// checkpoints run on the store's worker meanwhile; catchUpMs is how long the
// worker still needed after the last set for the file to hold it.
void BM_StoreSetIntWorstOfFiveThousand(benchmark::State& state) {
  double worstMs = 0.0;
  int overOneMs = 0;
  double catchUpMs = 0.0;
  int commits = 0;
  for (auto _ : state) {
    auto file = BenchFile("worst.db");
    KeyValueStore store(file);
    for (std::int32_t v = 0; v < 5000; ++v) {
      auto start = std::chrono::steady_clock::now();
      store.SetInt("Total_Score", v);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      worstMs = std::max(worstMs, ms);
      overOneMs += ms > 1.0;
    }
    auto start = std::chrono::steady_clock::now();
    store.Flush();
    catchUpMs = std::max(catchUpMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    commits = store.commitsRun();
  }
  state.counters["worst_ms"] = worstMs;
  state.counters["sets_over_1ms"] = overOneMs;
  state.counters["catchUpMs"] = catchUpMs;
  state.counters["workerCommits"] = commits;
}
BENCHMARK(BM_StoreSetIntWorstOfFiveThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

// A slider dragged for two seconds at 60 frames a second: coalesced sets.
void BM_StoreSliderDragCoalesced(benchmark::State& state) {
  auto file = BenchFile("drag.db");
  KeyValueStore store(file);
  for (auto _ : state) {
    for (int frame = 0; frame < 120; ++frame) store.SetFloatCoalesced("Music", static_cast<float>(frame) / 120.0f);
    store.CommitCoalesced();
    // The worker's commit is not the game thread's cost, but it must not pile up behind the next drag.
    state.PauseTiming();
    store.Flush();
    state.ResumeTiming();
  }
  state.SetLabel("per drag of 120 frames, on the game thread");
}
BENCHMARK(BM_StoreSliderDragCoalesced)->Unit(benchmark::kMicrosecond);

void BM_StoreSetIntRawSqlite(benchmark::State& state) {
  // The same file layout, statement and journal, without our layer around it.
  auto file = BenchFile("raw.db");
  { KeyValueStore make(file); }
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO kv (key, is_float, int_value, float_value) VALUES (?1, ?2, ?3, ?4) "
                     "ON CONFLICT(key) DO UPDATE SET is_float = ?2, int_value = ?3, float_value = ?4",
                     -1, &st, nullptr);
  std::int32_t v = 0;
  for (auto _ : state) {
    sqlite3_bind_text(st, 1, "Total_Score", -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, 0);
    sqlite3_bind_int64(st, 3, ++v);
    sqlite3_bind_double(st, 4, 0.0);
    sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_StoreSetIntRawSqlite)->Unit(benchmark::kMicrosecond);

void BM_StoreGetIntOurs(benchmark::State& state) {
  auto file = BenchFile("ours-get.db");
  KeyValueStore store(file);
  store.SetInt("Level", 12);
  for (auto _ : state) benchmark::DoNotOptimize(store.GetInt("Level"));
}
BENCHMARK(BM_StoreGetIntOurs);

void BM_StoreGetIntRawSqlite(benchmark::State& state) {
  auto file = BenchFile("raw-get.db");
  {
    KeyValueStore make(file);
    make.SetInt("Level", 12);
  }
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT int_value FROM kv WHERE key = ?1 AND is_float = 0", -1, &st, nullptr);
  for (auto _ : state) {
    sqlite3_bind_text(st, 1, "Level", -1, SQLITE_STATIC);
    if (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_StoreGetIntRawSqlite);

}  // namespace

namespace {

// Our store and bare SQLite writing one key in turn, in one loop, so a
// loaded machine slows both alike and their ratio stays steady. Also counts
// the writes of ours that stall a frame's worth of budget (over 1 ms).
void BM_StoreSetIntInterleaved(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  auto oursFile = BenchFile("ours-pair.db");
  auto rawFile = BenchFile("raw-pair.db");
  { KeyValueStore make(rawFile); }
  KeyValueStore store(oursFile);
  sqlite3* db = nullptr;
  sqlite3_open(rawFile.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO kv (key, is_float, int_value, float_value) VALUES (?1, ?2, ?3, ?4) "
                     "ON CONFLICT(key) DO UPDATE SET is_float = ?2, int_value = ?3, float_value = ?4",
                     -1, &st, nullptr);
  std::vector<double> ours;
  std::vector<double> raw;
  std::int32_t v = 0;
  for (auto _ : state) {
    ++v;
    auto t0 = Clock::now();
    store.SetInt("Total_Score", v);
    auto t1 = Clock::now();
    sqlite3_bind_text(st, 1, "Total_Score", -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, 0);
    sqlite3_bind_int64(st, 3, v);
    sqlite3_bind_double(st, 4, 0.0);
    sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    auto t2 = Clock::now();
    ours.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    raw.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  // Ours hands its commits to a worker; bare SQLite committed each one in place.
  const auto flushStart = Clock::now();
  store.Flush();
  state.counters["oursCatchUpMs"] = std::chrono::duration<double, std::milli>(Clock::now() - flushStart).count();
  state.counters["oursCommits"] = store.commitsRun();
  const double stalls = static_cast<double>(std::count_if(ours.begin(), ours.end(), [](double us) { return us > 1000.0; }));
  auto median = [](std::vector<double> x) {
    std::sort(x.begin(), x.end());
    return x.empty() ? 0.0 : x[x.size() / 2];
  };
  const double o = median(ours);
  const double r = median(raw);
  state.counters["oursUs"] = o;
  state.counters["rawUs"] = r;
  state.counters["ratio"] = r > 0 ? o / r : 0.0;
  state.counters["oursWorstUs"] = ours.empty() ? 0.0 : *std::max_element(ours.begin(), ours.end());
  state.counters["stallsOver1msPer1000"] = ours.empty() ? 0.0 : 1000.0 * stalls / static_cast<double>(ours.size());
}
BENCHMARK(BM_StoreSetIntInterleaved)->Iterations(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
