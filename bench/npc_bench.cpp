// NPCs: a whole game frame with 30 NPCs (10 guards standing watch, 10 patrolling
// targets, a fight of 5 guards against 5 hunters) beside the player rig, and
// the same frame without them. The difference is the NPCs' per-frame work: their
// routines, sight rays, navigation, animators, sounds and tracers.
#include <benchmark/benchmark.h>

#include "app/engine_services.h"
#include "first_person/ai.h"
#include "first_person/player_weapons.h"
#include "level_play/game_manager.h"
#include "level_play/manger.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/fpkit/npc_weapon.h"
#include "platform/nav/navigation_service.h"
#include "platform/physics/collider.h"
#include "scenes/npc_builders.h"
#include "platform/ui/canvas.h"
#include "scenes/player_rig.h"

namespace marksman {
namespace {

using namespace platform;

// The constructor builds the level, Settle brings it to a steady state, and RunFrames then times
// it. Both variants share the ground, director, player rig and controls, so they differ by the NPC
// side alone.
struct NpcLevel {
  explicit NpcLevel(bool withNpcs) : engine(EngineConfig{}) {
    ConfigureLog({.folder = {}, .toStderr = false, .verbose = false});
    InstallServices(engine);
    // Lives until the constructor returns, by either exit, so all the objects below are made
    // inside it.
    Engine::BuildScope build(engine);
    Scene& scene = engine.scenes().ActiveScene();
    GameObject& ground = scene.CreateObject("Ground");
    ground.transform().SetPosition({0.0f, -0.5f, 0.0f});
    ground.AddComponent<BoxCollider>().SetSize({300.0f, 1.0f, 300.0f});
    GameObject& directorObject = scene.CreateObject("Director");
    director = &directorObject.AddComponent<Manger>();
    LevelManager record;
    record.L_Try_No = 5;
    record.L_Score = 100000;
    director->levelManagers = {record};
    GameManager& control = scene.CreateObject("GameManager").AddComponent<GameManager>();
    PlayerRig rig = BuildPlayerRig(scene);
    control.Manager = director;
    control.FpsWeapon = rig.weapons;
    BuildFiringControls(CreateCanvas("Canvas"), control);
    control.weaponcamera = rig.weaponCamera;
    control.GunsPanel = &scene.CreateObject("GunsPanel");
    // The baseline still gets an NPC manager but no groups; npcs stays empty, which Settle reads
    // as needing no mesh.
    if (!withNpcs) {
      BuildNpcManager(scene);
      return;
    }
    // Guards 40 m out, two patrols 55 and 65 m out, a fight 80 m out.
    NpcGroupDef guards;
    guards.kind = NpcGroupKind::Guards;
    // Ten posts 4 m apart in a row, from x = -18 to x = 18.
    for (int i = 0; i < 10; ++i) guards.posts.push_back({{-18.0f + 4.0f * static_cast<float>(i), 0.0f, 40.0f}, 180.0f});
    guards.points = 10;
    guards.hits = 2;
    Add(scene, guards);
    for (float z : {55.0f, 65.0f}) {
      NpcGroupDef patrol;
      patrol.kind = NpcGroupKind::Patrol;
      // Three points with the middle one 3 m deeper: for z = 55 they are (-20, 55), (0, 58) and
      // (20, 55).
      patrol.route = {{-20.0f, 0.0f, z}, {0.0f, 0.0f, z + 3.0f}, {20.0f, 0.0f, z}};
      patrol.count = 5;
      patrol.points = 20;
      Add(scene, patrol);
    }
    NpcGroupDef fight;
    fight.kind = NpcGroupKind::Fight;
    // A post and a hunter with the same index share an x, from -12 to 12 in steps of 6, and start
    // 12 m apart.
    for (int i = 0; i < 5; ++i) {
      fight.posts.push_back({{-12.0f + 6.0f * static_cast<float>(i), 0.0f, 80.0f}, 0.0f});
      fight.hunters.push_back({{-12.0f + 6.0f * static_cast<float>(i), 0.0f, 92.0f}, 180.0f});
    }
    fight.points = 30;
    fight.hunterPoints = 50;
    Add(scene, fight);
  }

  // Collects the built NPCs across groups, so the counters can later read them all from one list.
  void Add(Scene& scene, const NpcGroupDef& group) {
    NpcGroupResult result = BuildNpcGroup(scene, group, {0.0f, 0.0f, 0.0f}, director);
    npcs.insert(npcs.end(), result.npcs.begin(), result.npcs.end());
  }

  /// Builds the mesh and plays `seconds`, so every NPC is at its work.
  bool Settle(float seconds) {
    NavigationService* nav = engine.GetService<NavigationService>();
    // A missing service or failed build matters only when there are NPCs to walk; the baseline
    // passes without building a mesh.
    if (!npcs.empty() && (!nav || nav->Build() != NavBuildStatus::Built)) return false;
    // Seconds become frames at 60 a second: 5.0 gives 300.
    engine.Frames(static_cast<int>(seconds * 60.0f));
    return true;
  }

  // A running total since the level was built, so callers take a difference. An NPC without a
  // weapon component adds nothing.
  int ShotsFired() const {
    int shots = 0;
    for (const AI* ai : npcs) shots += ai->NpcWeaponComponent ? ai->NpcWeaponComponent->shotsFired() : 0;
    return shots;
  }

  // Owns the objects that director and npcs point to; those pointers are borrowed and must not
  // outlive it.
  Engine engine;
  Manger* director = nullptr;
  std::vector<AI*> npcs;
};

// Building and settling happen before the loop, so they stay out of the measured time.
void RunFrames(benchmark::State& state, bool withNpcs) {
  NpcLevel level(withNpcs);
  if (!level.Settle(5.0f)) {
    state.SkipWithError("the NPCs' navigation mesh did not build");
    return;
  }
  // Shots from the settling period are subtracted later.
  const int shotsBefore = level.ShotsFired();
  std::int64_t frames = 0;
  for (auto _ : state) {
    level.engine.Frame();
    ++frames;
  }
  int patrolling = 0;
  int inactive = 0;
  for (const AI* ai : level.npcs) {
    // Read once after the loop, these counts show whether the NPCs were still at work when timing
    // ended.
    patrolling += ai->IsRoutineRunning("Patrol") ? 1 : 0;
    inactive += ai->inactive() ? 1 : 0;
  }
  state.counters["npcs"] = static_cast<double>(level.npcs.size());
  state.counters["patrolling"] = patrolling;
  state.counters["inactive"] = inactive;
  // The rate is per simulated second, not per second of real time: 50 shots over 600 frames give
  // 50 * 60 / 600 = 5.
  state.counters["npc_shots_per_s"] =
      frames > 0 ? static_cast<double>(level.ShotsFired() - shotsBefore) * 60.0 / static_cast<double>(frames) : 0.0;
}

void BM_GameFrameWithoutNpcs(benchmark::State& state) { RunFrames(state, false); }
void BM_GameFrameWith30Npcs(benchmark::State& state) { RunFrames(state, true); }
// Unit and minimum time match in both, so the two figures can be subtracted directly.
BENCHMARK(BM_GameFrameWithoutNpcs)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_GameFrameWith30Npcs)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace marksman
