// One shot from the release of the fire control to the booked points: the
// firing control's release, the weapon's ray or pellets, each impact (hit
// mark, push) and each hit report to the target and the level director.
// The readiness hold and the frames between shots are not timed. Shots come
// a second apart, as a player's do, so the debris of earlier shots (3 s of
// it) is in the world as it would be in play.
#include <benchmark/benchmark.h>

#include <vector>

#include "first_person/player_weapons.h"
#include "level_play/game_manager.h"
#include "level_play/manger.h"
#include "platform/anim/animation_system.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "scenes/player_rig.h"
#include "scenes/target_builders.h"

namespace {

using namespace marksman;
using namespace marksman::platform;

class ShotBench {
 public:
  explicit ShotBench(LevelManager::WeaponType type) : engine_(EngineConfig{}) {
    LogOptions quiet;
    quiet.toStderr = false;
    quiet.verbose = false;
    ConfigureLog(quiet);
    InstallPhysics(engine_);
    InstallAnimation(engine_);
    InstallAudio(engine_);
    Manger::Level_No = 0;
    Engine::BuildScope build(engine_);
    Scene& scene = engine_.scenes().ActiveScene();
    GameObject& ground = scene.CreateObject("Ground");
    ground.transform().SetPosition({0.0f, -0.5f, 0.0f});
    ground.AddComponent<BoxCollider>().SetSize({200.0f, 1.0f, 200.0f});
    director_ = &scene.CreateObject("Director").AddComponent<Manger>();
    LevelManager record;
    record.Weapon_Type = type;
    record.L_Try_No = 1000000;
    record.L_Score = 1000000000;
    director_->levelManagers = {record};
    control_ = &scene.CreateObject("GameManager").AddComponent<GameManager>();
    rig_ = BuildPlayerRig(scene);
    control_->Manager = director_;
    control_->FpsWeapon = rig_.weapons;
    control_->weaponcamera = rig_.weaponCamera;
  }

  void Settle() { engine_.Frames(150); }

  /// A second of play between shots, then the fire control held until the shot is ready.
  void Ready() {
    engine_.Frames(45);
    WeaponUnit& unit = *control_->CurrentWeapon;
    unit.bulletsLeft = unit.bulletsPerClip;
    unit.shooting = false;
    engine_.input().HoldAxis("Fire1", 1.0f);
    while (!control_->fireReadyNow()) engine_.Frame();
    engine_.input().HoldAxis("Fire1", 0.0f);
  }
  /// What the release does, timed by the caller.
  void Release() { control_->PointerUp(); }

  GameObject& Target(const char* name, const glm::vec3& foot) {
    GameObject& o = engine_.CreateObject(name);
    o.transform().SetPosition(foot);
    return o;
  }

  Engine& engine() { return engine_; }
  Manger& director() { return *director_; }

 private:
  Engine engine_;
  Manger* director_ = nullptr;
  GameManager* control_ = nullptr;
  PlayerRig rig_;
};

// A wall of plates close in front: the pellets that meet a standing plate book
// a hit each (a plate still knocked back by the shot before lets pellets over it).
void BM_ShotgunSpreadIntoPlates(benchmark::State& state) {
  ShotBench bench(LevelManager::WeaponType::Shotgun);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 5; ++col) {
      GameObject& plate = bench.Target("Plate", {-1.4f + 0.7f * static_cast<float>(col),
                                                 0.5f + 0.5f * static_cast<float>(row), 4.0f});
      AddPlateTarget(plate, 5, &bench.director());
    }
  }
  bench.Settle();
  std::int64_t hits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.Ready();
    const int before = bench.director().levelManagers[0].C_Score;
    state.ResumeTiming();
    bench.Release();
    state.PauseTiming();
    hits += (bench.director().levelManagers[0].C_Score - before) / 5;
    state.ResumeTiming();
  }
  state.counters["hitsPerShot"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  state.SetLabel("9 pellets into a wall of plates, a hit mark and a booking per hit");
}
BENCHMARK(BM_ShotgunSpreadIntoPlates)->Unit(benchmark::kMicrosecond)->Iterations(300);

// A shotgun shot into two bottles and a plate: bottles break into their shards.
void BM_ShotgunSpreadBreakingBottles(benchmark::State& state) {
  ShotBench bench(LevelManager::WeaponType::Shotgun);
  bench.Settle();
  std::int64_t booked = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GameObject& left = bench.Target("Bottle", {-0.12f, 1.45f, 4.0f});
    GameObject& right = bench.Target("Bottle", {0.12f, 1.45f, 4.0f});
    AddBottleTarget(left, 10, &bench.director());
    AddBottleTarget(right, 10, &bench.director());
    GameObject& plate = bench.Target("Plate", {0.0f, 1.2f, 4.6f});
    AddPlateTarget(plate, 1, &bench.director());
    // What the shot leaves standing goes before the next one, so targets never pile up.
    std::vector<Ref<GameObject>> targets{Ref<GameObject>(left), Ref<GameObject>(right), Ref<GameObject>(plate)};
    bench.Ready();
    const int before = bench.director().levelManagers[0].C_Score;
    state.ResumeTiming();
    bench.Release();
    state.PauseTiming();
    booked += bench.director().levelManagers[0].C_Score - before;
    for (Ref<GameObject>& t : targets) {
      if (GameObject* o = t.get()) bench.engine().Destroy(*o);
    }
    bench.engine().Frame();
    state.ResumeTiming();
  }
  state.counters["pointsPerShot"] = static_cast<double>(booked) / static_cast<double>(state.iterations());
  state.SetLabel("9 pellets at two bottles side by side and a plate behind them");
}
BENCHMARK(BM_ShotgunSpreadBreakingBottles)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The sniper's single ray at a far bottle.
void BM_SniperShotBreakingABottle(benchmark::State& state) {
  ShotBench bench(LevelManager::WeaponType::Sniper);
  bench.Settle();
  std::int64_t booked = 0;
  for (auto _ : state) {
    state.PauseTiming();
    AddBottleTarget(bench.Target("Bottle", {0.0f, 1.45f, 60.0f}), 10, &bench.director());
    bench.Ready();
    const int before = bench.director().levelManagers[0].C_Score;
    state.ResumeTiming();
    bench.Release();
    state.PauseTiming();
    booked += bench.director().levelManagers[0].C_Score - before;
    bench.engine().Frame();
    state.ResumeTiming();
  }
  state.counters["pointsPerShot"] = static_cast<double>(booked) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SniperShotBreakingABottle)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
