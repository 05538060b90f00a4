// Navigation: one crowd update with 50 agents walking across a level-sized mesh.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/navigation_service.h"
#include "platform/physics/physics_world.h"

namespace marksman::platform {
namespace {

// Drives the navigation service directly instead of running engine frames, so the timed part holds
// no scripts or rendering.
void BM_CrowdUpdate50Agents(benchmark::State& state) {
  ConfigureLog({.folder = {}, .toStderr = false, .verbose = false});
  Engine engine(EngineConfig{});
  NavigationService& nav = InstallNavigation(engine);
  InstallPhysics(engine);
  // A 160 x 160 m yard with 60 crates and a few long walls to walk round.
  GameObject& floor = engine.CreateObject("Floor");
  // A box 1 m thick centred at -0.5 has its top at y = 0, the height used below for samples and
  // destinations.
  floor.transform().SetPosition({0, -0.5f, 0});
  floor.AddComponent<BoxCollider>().SetSize({160, 1, 160});
  // The fixed seed repeats the same yard and spots from run to run.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> across(-70.0f, 70.0f), crate(1.0f, 4.0f);
  for (int i = 0; i < 60; ++i) {
    GameObject& c = engine.CreateObject("Crate");
    c.transform().SetPosition({across(rng), 1.0f, across(rng)});
    c.AddComponent<BoxCollider>().SetSize({crate(rng), 2.0f, crate(rng)});
  }
  for (int i = 0; i < 6; ++i) {
    GameObject& w = engine.CreateObject("Wall");
    w.transform().SetPosition({across(rng), 1.5f, across(rng)});
    w.AddComponent<BoxCollider>().SetSize(i % 2 ? glm::vec3(30, 3, 1) : glm::vec3(1, 3, 30));
  }
  // The build comes after the floor, crates and walls exist and before agents are placed, since
  // spots are sampled from the finished mesh.
  if (nav.Build() != NavBuildStatus::Built) {
    state.SkipWithError("navigation mesh did not build");
    return;
  }
  std::vector<NavAgent*> agents;
  while (agents.size() < 50) {
    auto spot = nav.SamplePosition({across(rng), 0, across(rng)}, 1.0f);
    // A random point may have no mesh within reach; it is drawn again and does not count towards
    // the 50.
    if (!spot) continue;
    GameObject& o = engine.CreateObject("Npc");
    o.transform().SetPosition(*spot);
    NavAgent& a = o.AddComponent<NavAgent>();
    a.SetAcceleration(60.0f);
    if (a.isOnNavMesh()) agents.push_back(&a);
  }
  auto retarget = [&] {
    for (NavAgent* a : agents) {
      // A destination can be refused, so up to eight points are tried for an agent.
      for (int tries = 0; tries < 8; ++tries) {
        if (a->SetDestination({across(rng), 0, across(rng)})) break;
      }
    }
  };
  retarget();
  // No engine frame runs here to set the time step.
  engine.time().delta = 1.0f / 60.0f;
  int updates = 0;
  for (auto _ : state) {
    nav.Update();
    // 600 updates are 10 simulated seconds; new destinations keep agents walking, and the pause
    // keeps issuing them out of the timing.
    if (++updates % 600 == 0) {
      state.PauseTiming();
      retarget();
      state.ResumeTiming();
    }
  }
  int moving = 0;
  for (NavAgent* a : agents) moving += a->hasPath();
  state.counters["agents_with_path_at_end"] = moving;
  state.counters["polygons"] = nav.polygonCount();
}
BENCHMARK(BM_CrowdUpdate50Agents)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace marksman::platform
