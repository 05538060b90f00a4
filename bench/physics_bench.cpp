// Physics: casts through the game's layer against raw Bullet on the same world,
// and one physics step with a pile of debris in motion.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics_world.h"

namespace marksman::platform {
namespace {

// Even-numbered props get spheres and odd ones boxes, so this makes 500 of each.
constexpr int kColliders = 1000;
// Size of both ray lists. The cast loops wrap their index with this number, so origins and
// directions must each hold exactly this many entries.
constexpr int kRays = 256;

// A level-sized scatter of 1,000 boxes and balls on a few layers, and rays across it.
struct CastWorld {
  CastWorld() : engine(EngineConfig{}), world(InstallPhysics(engine)) {
    ConfigureLog({.folder = {}, .toStderr = false, .verbose = false});
    // The fixed seed gives every run with the same standard library the same props and rays, which
    // keeps timings comparable. Adding or reordering a draw changes everything drawn after it.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> across(-100.0f, 100.0f), up(0.0f, 10.0f), size(0.3f, 3.0f);
    for (int i = 0; i < kColliders; ++i) {
      GameObject& o = engine.CreateObject("Prop");
      // Layer 22 gets 250 props, layer 23 gets 250 and layer 0 the other 500. With the even/odd
      // choice of shape below, layer 22 holds only spheres and layer 23 only boxes, while layer 0
      // holds both.
      o.SetLayer(i % 4 == 0 ? 22 : (i % 4 == 1 ? 23 : 0));
      o.transform().SetPosition({across(rng), up(rng), across(rng)});
      if (i % 2) {
        o.AddComponent<BoxCollider>().SetSize({size(rng), size(rng), size(rng)});
      } else {
        // Halved because size is drawn as a full width: 3.0 becomes a radius of 1.5, so balls are
        // as wide as box edges are long.
        o.AddComponent<SphereCollider>().SetRadius(size(rng) * 0.5f);
      }
    }
    for (int i = 0; i < kRays; ++i) {
      origins.push_back({across(rng), up(rng), across(rng)});
      // Height varies by at most 5 against 100 sideways, so most rays run nearly level through the
      // scatter. Unit length matters to the raw Bullet case, which multiplies the direction by
      // kRayLength to find the ray's end.
      glm::vec3 d{across(rng), up(rng) - 5.0f, across(rng)};
      directions.push_back(glm::normalize(d));
    }
    engine.Frame();
  }
  // Must stay above world: members are initialised in declaration order, and world is bound to
  // what InstallPhysics makes from this engine.
  Engine engine;
  PhysicsWorld& world;
  std::vector<glm::vec3> origins;
  std::vector<glm::vec3> directions;
};

// Built on the first call and then shared, so repeated runs don't rebuild 1,000 props. Callers
// fetch it before their timed loop and must leave the scene unchanged for the others.
CastWorld& Casts() {
  static CastWorld w;
  return w;
}

constexpr float kRayLength = 150.0f;

// Walks the same rays from index 0 as the raw Bullet case, so the two hit_rate counters should lie
// close together; a partial last pass over the 256 rays can shift them slightly.
void BM_RaycastOurLayer(benchmark::State& state) {
  CastWorld& w = Casts();
  int i = 0, hits = 0;
  for (auto _ : state) {
    auto hit = Physics::Raycast(w.origins[i], w.directions[i], kRayLength, kAllLayers);
    hits += hit.has_value();
    benchmark::DoNotOptimize(hit);
    i = (i + 1) % kRays;
  }
  state.counters["hit_rate"] = benchmark::Counter(double(hits) / double(state.iterations()));
}
BENCHMARK(BM_RaycastOurLayer);

void BM_RaycastOurLayerMasked(benchmark::State& state) {
  CastWorld& w = Casts();
  int i = 0;
  for (auto _ : state) {
    // Leaves out layer 22, so 750 of the 1,000 props can be hit.
    auto hit = w.world.Raycast(w.origins[i], w.directions[i], kRayLength, LayerMaskOf({0, 23}));
    benchmark::DoNotOptimize(hit);
    i = (i + 1) % kRays;
  }
}
BENCHMARK(BM_RaycastOurLayerMasked);

void BM_RaycastRawBullet(benchmark::State& state) {
  CastWorld& w = Casts();
  btDiscreteDynamicsWorld& bullet = w.world.bulletWorld();
  int i = 0, hits = 0;
  for (auto _ : state) {
    // Working out the end point and converting to Bullet's vectors is inside the timed loop, so
    // the baseline includes the cost of preparing each ray.
    const glm::vec3 o = w.origins[i];
    const glm::vec3 e = o + w.directions[i] * kRayLength;
    btVector3 from(o.x, o.y, o.z), to(e.x, e.y, e.z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    bullet.rayTest(from, to, cb);
    hits += cb.hasHit();
    benchmark::DoNotOptimize(cb.m_closestHitFraction);
    i = (i + 1) % kRays;
  }
  state.counters["hit_rate"] = benchmark::Counter(double(hits) / double(state.iterations()));
}
BENCHMARK(BM_RaycastRawBullet);

void BM_RaycastAllOurLayer(benchmark::State& state) {
  CastWorld& w = Casts();
  std::vector<RaycastHit> hits;
  // Reserved once and reused by each cast, so growing the list up to 64 hits is not part of the
  // timing.
  hits.reserve(64);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(w.world.RaycastAll(w.origins[i], w.directions[i], hits, kRayLength));
    i = (i + 1) % kRays;
  }
}
BENCHMARK(BM_RaycastAllOurLayer);

void BM_SphereCastOurLayer(benchmark::State& state) {
  CastWorld& w = Casts();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(w.world.SphereCast(w.origins[i], 0.3f, w.directions[i], 20.0f));
    i = (i + 1) % kRays;
  }
}
BENCHMARK(BM_SphereCastOurLayer);

// The pose check every frame pays for 1,000 props that did not move.
void BM_SyncTransforms1000Static(benchmark::State& state) {
  CastWorld& w = Casts();
  for (auto _ : state) w.world.SyncTransforms();
}
BENCHMARK(BM_SyncTransforms1000Static)->Unit(benchmark::kMicrosecond);

// 200 pieces of a broken prop falling onto the ground and onto each other.
void BM_PhysicsStep200Debris(benchmark::State& state) {
  // Has its own engine because stepping moves the bodies, which would spoil the static scene the
  // casts share.
  Engine engine(EngineConfig{});
  PhysicsWorld& world = InstallPhysics(engine);
  GameObject& ground = engine.CreateObject("Ground");
  // The box is 1 thick, so centring it at -0.5 puts the top of the ground at height 0.
  ground.transform().SetPosition({0, -0.5f, 0});
  ground.AddComponent<BoxCollider>().SetSize({40, 1, 40});
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> spread(-1.0f, 1.0f), size(0.08f, 0.25f);
  std::vector<RigidBody*> debris;
  for (int i = 0; i < 200; ++i) {
    GameObject& piece = engine.CreateObject("Debris");
    piece.AddComponent<BoxCollider>().SetSize({size(rng), size(rng), size(rng)});
    RigidBody& rb = piece.AddComponent<RigidBody>();
    rb.SetMass(0.2f);
    debris.push_back(&rb);
  }
  auto scatter = [&] {
    for (std::size_t i = 0; i < debris.size(); ++i) {
      Transform& t = debris[i]->transform();
      // Twenty heights from 0.5 to 5.25, ten pieces at each: piece 0 starts at 0.5, piece 19 at
      // 5.25 and piece 20 at 0.5 again.
      t.SetPosition({spread(rng), 0.5f + 0.25f * float(i % 20), spread(rng)});
      // The fixed w of 1 keeps the quaternion's length at 1 or more, so normalising never divides
      // by zero.
      t.SetRotation(glm::normalize(glm::quat(1.0f, spread(rng), spread(rng), spread(rng))));
      debris[i]->SetVelocity({4.0f * spread(rng), 2.0f * spread(rng), 4.0f * spread(rng)});
    }
  };
  scatter();
  int steps = 0;
  for (auto _ : state) {
    world.PhysicsStep(kFixedStep);
    // Every 2 s of game time the pile is thrown up again, so the step always has moving debris.
    if (++steps % 100 == 0) {
      // Throwing 200 pieces up again is set-up work, so the clock stops for it.
      state.PauseTiming();
      scatter();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_PhysicsStep200Debris)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace marksman::platform
