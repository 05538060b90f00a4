/*
 * Scatters shards and puffs once, then moves them in small time steps and writes the mesh anew
 * after each step. OnStart settles the scale and the floor, fills both lists and creates the mesh;
 * until that mesh exists Advance does nothing. Advance ages the burst and moves its pieces in
 * world space, then either calls Rebuild or, when the longest-lived part is over, switches the
 * renderer off. Rebuild converts the pieces to the object's local space and emits three sub-meshes
 * in the same order as the renderer's materials.
 */
#include "platform/fpkit/shard_burst.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/math/random.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace marksman::platform {

namespace {

constexpr float kGravity = 9.81f;
constexpr int kMaxShards = 96;
constexpr int kMaxPuffsPerKind = 48;
constexpr int kPuffRim = 8;  // sides of a puff's soft disc

// Folds the position, rounded to thousandths (0.25 becomes 250), into the seed, so bursts sharing
// a seed still differ from place to place. The step through a signed integer keeps negative
// coordinates well defined.
std::uint64_t Mix(std::uint64_t seed, const glm::vec3& at) {
  auto bits = [](float f) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(std::lround(f * 1000.0f))); };
  std::uint64_t h = seed ^ 0x9E3779B97F4A7C15ull;
  for (std::uint64_t v : {bits(at.x), bits(at.y), bits(at.z)}) h = (h ^ v) * 0x100000001B3ull;
  return h;
}

// Picks points in a cube and keeps those inside the unit ball, since normalising the cube's
// corners too would favour the diagonals. Points almost at the centre are dropped before the
// division. About half the tries succeed, so eight misses in a row are rare and end in straight
// up.
glm::vec3 RandomUnit(Random& random) {
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 v{random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f)};
    const float l2 = glm::dot(v, v);
    if (l2 > 1e-3f && l2 <= 1.0f) return v / std::sqrt(l2);
  }
  return {0.0f, 1.0f, 0.0f};
}

float Smooth01(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

// Falls to zero at the shards' own lifetime, even while longer-lived puffs keep the burst going.
int ShardBurst::liveShards() const {
  return finished_ || age_ >= def.lifetime ? 0 : static_cast<int>(shards_.size());
}

int ShardBurst::livePuffs() const {
  int n = 0;
  for (const Puff& p : puffs_) {
    const PuffDef& kind = def.puffs[static_cast<std::size_t>(p.kind)];
    // A negative age marks a puff still waiting out its delay.
    if (p.age >= 0.0f && p.age < kind.lifetime) ++n;
  }
  return n;
}

void ShardBurst::OnStart() {
  const glm::vec3 centre = transform().Position();
  Random random(Mix(def.seed, centre));

  scale_ = std::clamp(def.scale, 1.0f, 4.0f);
  if (def.growFrom > 0.0f) {
    if (const Camera* camera = Camera::Main()) {
      const float distance = glm::length(camera->transform().Position() - centre);
      // With a scale of 1, `growFrom` 10 and `maxScale` 2.5, a camera 20 m away gives 2 and one 5
      // m away stays at 1. The inner max keeps the upper bound from dropping below the lower one,
      // which std::clamp does not allow.
      scale_ = std::clamp(scale_ * distance / def.growFrom, scale_, std::max(scale_, def.maxScale));
    }
  }

  // The floor the pieces land on: the lowest thing under the burst (the
  // ground, not the stand the bottle stood on: most shards fly past it).
  floor_ = centre.y - 2.0f;
  if (PhysicsWorld* world = Engine::Current().GetService<PhysicsWorld>()) {
    std::vector<RaycastHit> hits;
    if (world->RaycastAll(centre + glm::vec3(0.0f, 0.05f, 0.0f), {0.0f, -1.0f, 0.0f}, hits, 40.0f, kAllLayers,
                          TriggerQuery::Ignore) > 0) {
      // Taking the last hit as the lowest relies on the hits being listed from near to far. With
      // no world or no hit, the floor stays 2 m below the centre.
      floor_ = hits.back().point.y;
    }
  }

  const int count = std::clamp(def.shardCount, 0, kMaxShards);
  shards_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Shard s{};
    // Gives each shard its own slice of the height, so they fill it evenly: of 40 shards, number
    // 10 starts between 0.25 and 0.275 of `startHeight`.
    const float f = (static_cast<float>(i) + random.Value()) / static_cast<float>(std::max(count, 1));
    // Where the glass was: the start is the object's own size, only the flight is scaled.
    s.position = centre + glm::vec3(random.Range(-0.04f, 0.04f), f * def.startHeight, random.Range(-0.04f, 0.04f));
    glm::vec3 out = RandomUnit(random);
    // Folding y upwards and adding a constant makes every shard leave with some climb, none
    // straight down.
    out.y = std::abs(out.y) * 0.8f + 0.25f;
    s.velocity = glm::normalize(out) * def.speed * random.Range(0.45f, 1.25f) * scale_;
    s.axis = RandomUnit(random);
    s.angle = random.Range(0.0f, 6.2831853f);
    s.spin = random.Range(6.0f, 22.0f) * (random.Value() < 0.5f ? -1.0f : 1.0f);
    const float size = def.shardSize * random.Range(0.45f, 1.2f);
    s.shape = {size * random.Range(0.35f, 0.7f), size};
    s.tint = random.Range(0.75f, 1.25f);
    s.glints = random.Value() < def.glintShare;
    s.resting = false;
    shards_.push_back(s);
  }

  int puffTotal = 0;
  for (const PuffDef& kind : def.puffs) puffTotal += std::clamp(kind.count, 0, kMaxPuffsPerKind);
  puffs_.reserve(static_cast<std::size_t>(puffTotal));
  for (std::size_t k = 0; k < def.puffs.size(); ++k) {
    const PuffDef& kind = def.puffs[k];
    const int n = std::clamp(kind.count, 0, kMaxPuffsPerKind);
    for (int i = 0; i < n; ++i) {
      Puff p{};
      p.position = centre + glm::vec3(0.0f, def.startHeight * 0.5f, 0.0f);
      glm::vec3 out = RandomUnit(random);
      out.y = std::abs(out.y) * 0.6f + 0.1f;
      p.velocity = glm::normalize(out) * kind.speed * random.Range(0.3f, 1.0f) * scale_;
      p.kind = static_cast<int>(k);
      // The delay is stored as a negative age: 0.5 s starts the puff between -0.6 and -0.4, so a
      // group does not appear all at once.
      p.age = -kind.delay * random.Range(0.8f, 1.2f);
      puffs_.push_back(p);
    }
  }

  mesh_ = std::make_shared<Mesh>();
  mesh_->name = gameObject().name() + " burst";
  auto glass = std::make_shared<Material>();
  glass->name = "Burst shards";
  glass->color = def.shardColor;
  glass->transparent = def.shardColor.w < 1.0f;
  glass->doubleSided = true;
  glass->highlight = def.thickShards ? 0.1f : 0.9f;
  glass->shininess = def.thickShards ? 16.0f : 96.0f;
  auto glint = std::make_shared<Material>();
  glint->name = "Burst glints";
  glint->unlit = true;
  glint->transparent = true;
  glint->doubleSided = true;
  auto puff = std::make_shared<Material>();
  puff->name = "Burst puffs";
  puff->unlit = true;
  puff->transparent = true;
  puff->doubleSided = true;
  // The order glass, glint, puff must match the order in which Rebuild opens its sub-meshes.
  renderer_ = &AddMeshRenderer(gameObject(), mesh_, glass);
  renderer_->materials.push_back(glint);
  renderer_->materials.push_back(puff);
  Rebuild();
}

void ShardBurst::OnLateFrame() { Advance(Time::Delta()); }

void ShardBurst::Advance(float dt) {
  if (finished_ || !mesh_) return;
  if (!(dt > 0.0f)) return;  // held with the game: nothing moves, the last mesh stays
  // The shortened step also feeds the age, so a frame of half a second plays only 0.1 s of the
  // burst instead of making the pieces jump.
  dt = std::min(dt, 0.1f);
  age_ += dt;

  const float ground = floor_ + 0.01f;
  for (Shard& s : shards_) {
    if (s.resting) continue;
    // Scaled up, the whole burst is: its fall too, so a far one looks like a near one.
    s.velocity.y -= kGravity * scale_ * dt;
    // Drag takes 0.6 of the speed per second; with the step capped at 0.1 s that is at most 6
    // percent at a time.
    s.velocity *= 1.0f - std::min(0.6f * dt, 0.5f);
    s.position += s.velocity * dt;
    s.angle += s.spin * dt;
    if (s.position.y < ground) {
      s.position.y = ground;
      // At scale 1 a landing at 3 m/s rebounds at 0.9, while one at 0.5 stops the shard for good.
      // The threshold grows with the scale because the speeds do.
      if (std::abs(s.velocity.y) < 0.6f * scale_) {
        s.resting = true;  // lies flat where it fell
        s.velocity = glm::vec3(0.0f);
        continue;
      }
      s.velocity.y = -s.velocity.y * 0.3f;
      s.velocity.x *= 0.5f;
      s.velocity.z *= 0.5f;
      s.spin *= 0.5f;
    }
  }
  for (Puff& p : puffs_) {
    const PuffDef& kind = def.puffs[static_cast<std::size_t>(p.kind)];
    p.age += dt;
    // Ageing comes before this test, so a waiting puff counts up to its start but does not move
    // until then.
    if (p.age < 0.0f || p.age >= kind.lifetime) continue;
    // Rise is a push of twice its value; against the drag of 2.5 per second a puff without gravity
    // settles near 0.8 times `rise`, times the scale.
    p.velocity.y += (kind.rise * 2.0f - kind.gravity) * scale_ * dt;
    p.velocity *= 1.0f - std::min(2.5f * dt, 0.9f);
    p.position += p.velocity * dt;
    if (p.position.y < ground) p.position.y = ground;
  }

  float longest = def.lifetime;
  // The 1.2 is the largest delay factor OnStart can draw, so the latest puff still plays out:
  // lifetime 0.6 with delay 0.5 ends by 1.2 s.
  for (const PuffDef& kind : def.puffs) longest = std::max(longest, kind.lifetime + kind.delay * 1.2f);
  if (age_ >= longest) {
    finished_ = true;
    if (renderer_) renderer_->SetEnabled(false);
    return;
  }
  Rebuild();
}

void ShardBurst::Rebuild() {
  Mesh& m = *mesh_;
  m.vertices.clear();
  m.indices.clear();
  m.subMeshes.clear();
  MeshBuilder b(m);
  // Pieces live in world space but the mesh is drawn through the object's transform, so positions
  // and directions are taken back through its inverse.
  const glm::mat4 toLocal = transform().WorldToLocal();
  auto local = [&](const glm::vec3& w) { return glm::vec3(toLocal * glm::vec4(w, 1.0f)); };
  const glm::mat3 toLocalDir(toLocal);

  glm::vec3 eye = transform().Position() + glm::vec3(0.0f, 0.0f, -10.0f);
  glm::vec3 right{1.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
  if (const Camera* camera = viewer ? viewer : Camera::Main()) {
    eye = camera->transform().Position();
    right = camera->transform().Right();
    up = camera->transform().Up();
  }
  glm::vec3 toSun{0.3f, 0.8f, 0.3f};
  // Forward is the way the light travels, so its opposite points to the sun.
  if (const Light* sun = Light::Active()) toSun = -sun->transform().Forward();
  toSun = glm::normalize(toSun);

  // Full until the last 35 percent of the lifetime: with 1.6 s the fade starts at 1.04 s and
  // reaches zero at the end.
  const float fade = Smooth01((def.lifetime - age_) / (def.lifetime * 0.35f));
  const float s = scale_;

  // Shards: flat slivers of glass (a triangle) or splinters (a thin box).
  b.BeginSubMesh();
  if (fade > 0.0f) {
    for (const Shard& sh : shards_) {
      const glm::mat3 rot = glm::mat3_cast(glm::angleAxis(sh.angle, sh.axis));
      const glm::vec3 c = local(sh.position);
      const float shade = std::min(sh.tint, 1.0f);
      // Tint also varies the opacity: before the fade, 0.75 gives 0.65 and 1.25 gives 0.95.
      const float alpha = std::clamp(fade * (0.8f + 0.6f * (sh.tint - 1.0f)), 0.0f, 1.0f);
      const std::uint32_t color = PackColor({shade, shade, shade, alpha});
      if (def.thickShards) {
        b.AddBox(c, glm::vec3(sh.shape.x, sh.shape.x * 0.4f, sh.shape.y) * s, color, toLocalDir * rot);
        continue;
      }
      // Only the corner offsets are multiplied by the scale; the centre already carries it through
      // the shard's velocity.
      const glm::vec3 a = c + toLocalDir * (rot * glm::vec3(0.0f, sh.shape.y * 0.6f, 0.0f)) * s;
      const glm::vec3 p = c + toLocalDir * (rot * glm::vec3(-sh.shape.x * 0.5f, -sh.shape.y * 0.4f, 0.0f)) * s;
      const glm::vec3 q = c + toLocalDir * (rot * glm::vec3(sh.shape.x * 0.5f, -sh.shape.y * 0.3f, 0.0f)) * s;
      const glm::vec3 n = toLocalDir * (rot * glm::vec3(0.0f, 0.0f, 1.0f));
      const std::uint32_t i0 = b.AddVertex(a, n, {0.5f, 1.0f}, color);
      const std::uint32_t i1 = b.AddVertex(p, n, {0.0f, 0.0f}, color);
      const std::uint32_t i2 = b.AddVertex(q, n, {1.0f, 0.0f}, color);
      b.AddTriangle(i0, i1, i2);
    }
  }
  b.EndSubMesh();

  // Glints: a four-pointed fleck where a shard's face turns the sun towards
  // the eye, and a faint twinkle as it spins past.
  b.BeginSubMesh();
  if (fade > 0.0f) {
    for (const Shard& sh : shards_) {
      if (!sh.glints) continue;
      // Must use the same rotation as the shard above, or the glint would not follow its face.
      const glm::vec3 n = glm::mat3_cast(glm::angleAxis(sh.angle, sh.axis)) * glm::vec3(0.0f, 0.0f, 1.0f);
      const glm::vec3 toEye = glm::normalize(eye - sh.position);
      const glm::vec3 half = glm::normalize(toEye + toSun);
      // The face mirrors the sun to the eye when its normal lies along the half vector; the
      // absolute value lets either side shine.
      const float facing = std::abs(glm::dot(n, half));
      // The steep term makes the flash, the gentle one the twinkle: facing 0.9 gives about 0.44,
      // while 0.5 gives about 0.04 and is skipped below.
      float bright = std::pow(facing, 16.0f) + 0.35f * std::pow(facing, 3.0f);
      if (sh.resting) bright *= 0.6f;
      bright = std::min(bright * fade, 1.0f);
      if (bright < 0.06f) continue;
      const float r = def.glintSize * s * (0.4f + 0.6f * bright);
      // Moved 3 cm towards the eye so that the shard does not cover its own fleck.
      const glm::vec3 c = local(sh.position + toEye * 0.03f);
      const glm::vec3 rr = toLocalDir * right * r;
      const glm::vec3 uu = toLocalDir * up * r;
      const glm::vec3 nn = toLocalDir * toEye;
      const std::uint32_t hot = PackColor({1.0f, 1.0f, 0.95f, bright});
      const std::uint32_t cold = PackColor({1.0f, 1.0f, 1.0f, 0.0f});
      // Two thin diamonds crossed: bright centre, points that fade out.
      for (int arm = 0; arm < 2; ++arm) {
        const glm::vec3 along = arm == 0 ? rr : uu;
        const glm::vec3 across = (arm == 0 ? uu : rr) * 0.14f;
        const std::uint32_t i0 = b.AddVertex(c, nn, {0.5f, 0.5f}, hot);
        const std::uint32_t i1 = b.AddVertex(c + along, nn, {1.0f, 0.5f}, cold);
        const std::uint32_t i2 = b.AddVertex(c + across, nn, {0.5f, 1.0f}, cold);
        const std::uint32_t i3 = b.AddVertex(c - along, nn, {0.0f, 0.5f}, cold);
        const std::uint32_t i4 = b.AddVertex(c - across, nn, {0.5f, 0.0f}, cold);
        b.AddTriangle(i0, i1, i2);
        b.AddTriangle(i0, i2, i3);
        b.AddTriangle(i0, i3, i4);
        b.AddTriangle(i0, i4, i1);
      }
    }
  }
  b.EndSubMesh();

  // Puffs: soft discs turned to the eye, opaque in the middle, clear at the rim.
  b.BeginSubMesh();
  for (const Puff& p : puffs_) {
    const PuffDef& kind = def.puffs[static_cast<std::size_t>(p.kind)];
    if (p.age < 0.0f || p.age >= kind.lifetime) continue;
    const float t = p.age / kind.lifetime;
    // Swelling is quick at first and then slows: halfway through its life a puff has done 75
    // percent of its growth.
    const float grow = 1.0f - (1.0f - t) * (1.0f - t);
    const float size = (kind.startSize + (kind.endSize - kind.startSize) * grow) * s * 0.5f;
    glm::vec4 col = glm::mix(kind.startColor, kind.endColor, t);
    // Fades in over the first 8 percent of life and out from 55 percent on, on top of the blend
    // between the two colours. An end alpha above zero weakens the fade-out.
    col.w *= Smooth01(t / 0.08f) * (1.0f - Smooth01((t - 0.55f) / 0.45f) * (1.0f - kind.endColor.w));
    if (col.w < 0.01f) continue;
    const glm::vec3 c = local(p.position);
    const glm::vec3 toEye = glm::normalize(eye - p.position);
    const glm::vec3 nn = toLocalDir * toEye;
    const std::uint32_t centre = b.AddVertex(c, nn, {0.5f, 0.5f}, PackColor(glm::clamp(col, 0.0f, 1.0f)));
    // Read after the centre vertex and before the rim is added, so it is the index of the first
    // rim vertex.
    const std::uint32_t rim0 = static_cast<std::uint32_t>(m.vertices.size());
    for (int k = 0; k < kPuffRim; ++k) {
      const float a = 6.2831853f * static_cast<float>(k) / kPuffRim;
      const glm::vec3 off = toLocalDir * (right * std::cos(a) + up * std::sin(a)) * size;
      b.AddVertex(c + off, nn, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)},
                  PackColor(glm::clamp(glm::vec4(glm::vec3(col), 0.0f), 0.0f, 1.0f)));
    }
    for (int k = 0; k < kPuffRim; ++k) {
      // The modulo closes the disc: the last triangle joins rim vertex 7 to vertex 0.
      b.AddTriangle(centre, rim0 + static_cast<std::uint32_t>(k), rim0 + static_cast<std::uint32_t>((k + 1) % kPuffRim));
    }
  }
  b.Finish();
}

ShardBurst& AddShardBurst(GameObject& object, ShardBurstDef def) {
  ShardBurst& burst = object.AddComponent<ShardBurst>();
  // Set after the component is added, so OnStart has to run later than this to see the definition.
  burst.def = std::move(def);
  return burst;
}

}  // namespace marksman::platform
