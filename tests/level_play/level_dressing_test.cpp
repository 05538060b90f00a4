// The set dressing covers nothing a player must see: from every level's
// shooting position, rays from the eye to the corners and the middle of every
// target and person miss every piece of the level's dressing and every piece
// of its environment's scenery, each taken as the box around its drawn mesh.
// Every piece stands on the ground: neither floating nor sunk. And the look
// follows the level: its time of day and weather reach the environment it is
// played in. Where a place has water, every target and yard stands clear of
// it, and some of it shows from every shooting position at rest.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "first_person/ai.h"
#include "game_scene_world.h"
#include "level_play/bullet_detecte.h"
#include "level_play/level_catalog.h"
#include "platform/physics/collider.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "scenes/level_builder.h"
#include "support/collider_corners.h"

namespace marksman {
namespace {

using namespace platform;

// The middle and the eight corners of a target.
std::vector<glm::vec3> Points(const Collider& collider) {
  std::vector<glm::vec3> out{collider.transform().TransformPoint(collider.center())};
  const std::vector<glm::vec3> corners = testing::ColliderCorners(collider);
  out.insert(out.end(), corners.begin(), corners.end());
  return out;
}

// Whether the segment from `a` to `b` (world) passes through the renderer's
// mesh bounds, taken in the renderer's own space.
bool SegmentMeetsBounds(const MeshRenderer& r, const glm::vec3& a, const glm::vec3& b) {
  const glm::mat4 toLocal = r.transform().WorldToLocal();
  const glm::vec3 la = glm::vec3(toLocal * glm::vec4(a, 1.0f));
  const glm::vec3 lb = glm::vec3(toLocal * glm::vec4(b, 1.0f));
  const glm::vec3 lo = r.mesh->boundsMin();
  const glm::vec3 hi = r.mesh->boundsMax();
  float t0 = 0.0f;
  float t1 = 1.0f;
  for (int i = 0; i < 3; ++i) {
    const float d = lb[i] - la[i];
    if (std::abs(d) < 1e-7f) {
      if (la[i] < lo[i] || la[i] > hi[i]) return false;
      continue;
    }
    float ta = (lo[i] - la[i]) / d;
    float tb = (hi[i] - la[i]) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

std::vector<const MeshRenderer*> Scenery(GameObject& group, GameObject& environment) {
  std::vector<const MeshRenderer*> out;
  for (Transform* child : group.transform().Children()) {
    if (child->gameObject().name() != kDressingObject) continue;
    for (MeshRenderer* r : child->gameObject().GetComponentsInChildren<MeshRenderer>(true)) out.push_back(r);
  }
  for (MeshRenderer* r : environment.GetComponentsInChildren<MeshRenderer>(true)) {
    // The ground lies under everything.
    if (r->gameObject().name() == "Ground") continue;
    out.push_back(r);
  }
  return out;
}

TEST(LevelDressing, NothingCoversATargetOrAPersonFromTheShootingPosition) {
  testing::GameWorld w({.level = 0});
  w.Frames(1);
  Manger& director = w.director();
  const LevelCatalog& catalog = LevelCatalog::Current();
  int rays = 0;
  int dressed = 0;
  for (std::size_t i = 0; i < director.L_Props.size(); ++i) {
    ASSERT_TRUE(BuildLevel(*director.gameObject().scene(), director, static_cast<int>(i)));
    GameObject& group = *director.L_Props[i];
    GameObject& environment = *director.Enviroment[static_cast<std::size_t>(catalog.levels[i].record.Envirment)];
    const glm::vec3 eye = director.P_Position[i]->transform().Position() + glm::vec3(0.0f, 1.6f, 0.0f);
    const std::vector<const MeshRenderer*> scenery = Scenery(group, environment);
    if (!catalog.levels[i].dressing.empty()) ++dressed;

    std::vector<const Collider*> targets;
    for (BulletDetecte* target : group.GetComponentsInChildren<BulletDetecte>(true)) {
      if (target->transform().Parent() && target->transform().Parent()->gameObject().GetComponent<AI>()) continue;
      if (target->GetComponent<AI>()) continue;
      targets.push_back(target->GetComponent<Collider>());
    }
    for (AI* npc : group.GetComponentsInChildren<AI>(true)) targets.push_back(npc->GetComponent<CapsuleCollider>());
    for (const Collider* target : targets) {
      ASSERT_NE(target, nullptr) << "level " << i + 1;
      for (const glm::vec3& p : Points(*target)) {
        ++rays;
        for (const MeshRenderer* piece : scenery) {
          if (!SegmentMeetsBounds(*piece, eye, p)) continue;
          ADD_FAILURE() << "level " << i + 1 << ": " << piece->gameObject().name() << " at "
                        << piece->transform().Position().x << ", " << piece->transform().Position().z << " covers "
                        << target->gameObject().name() << " at " << target->transform().Position().x << ", "
                        << target->transform().Position().z;
          break;
        }
      }
    }
  }
  EXPECT_GT(rays, 4000);
  EXPECT_EQ(dressed, 100) << "every level is dressed";
}

TEST(LevelDressing, EachLevelsTimeOfDayAndWeatherReachItsEnvironment) {
  testing::GameWorld w({.level = 0});
  w.Frames(1);
  Manger& director = w.director();
  const LevelCatalog& catalog = LevelCatalog::Current();
  int dusks = 0;
  int weathers = 0;
  for (std::size_t i = 0; i < director.L_Props.size(); ++i) {
    const LevelDef& level = catalog.levels[i];
    ASSERT_TRUE(BuildLevel(*director.gameObject().scene(), director, static_cast<int>(i)));
    const EnvironmentDef& def = catalog.environments[static_cast<std::size_t>(level.record.Envirment)];
    GameObject& environment = *director.Enviroment[static_cast<std::size_t>(level.record.Envirment)];
    const EnvironmentLook& look = environment.GetComponent<RenderEnvironment>()->look;
    const bool dusk = level.timeOfDay == TimeOfDay::Dusk;
    EXPECT_EQ(look.dusk, dusk ? 1.0f : 0.0f) << "level " << i + 1;
    EXPECT_EQ(look.skyHorizon, dusk ? def.dusk.skyHorizon : def.skyHorizon) << "level " << i + 1;
    EXPECT_EQ(look.ambient, dusk ? def.dusk.ambient : def.ambient) << "level " << i + 1;
    EXPECT_EQ(static_cast<int>(look.weather), static_cast<int>(level.weather.kind)) << "level " << i + 1;
    // The sun too, though the environment is still switched off when its level is built.
    const std::vector<Light*> suns = environment.GetComponentsInChildren<Light>(true);
    ASSERT_EQ(suns.size(), 1u) << "level " << i + 1;
    EXPECT_EQ(suns.front()->color, dusk ? def.dusk.sunColor : def.sunColor) << "level " << i + 1;
    EXPECT_EQ(suns.front()->intensity, dusk ? def.dusk.sunIntensity : def.sunIntensity) << "level " << i + 1;
    if (level.weather.kind != LevelWeather::Kind::None) {
      EXPECT_EQ(look.weatherDensity, level.weather.density) << "level " << i + 1;
    }
    dusks += dusk;
    weathers += level.weather.kind != LevelWeather::Kind::None;
  }
  // The shipped levels use both times of day and some weather; level 100 is at dusk.
  EXPECT_GT(dusks, 0);
  EXPECT_LT(dusks, 100);
  EXPECT_GT(weathers, 0);
  EXPECT_EQ(catalog.levels[99].timeOfDay, TimeOfDay::Dusk);
}

// The height of the bottom of a renderer's mesh under its middle, world metres.
glm::vec3 Foot(const MeshRenderer& r) {
  const glm::vec3 c = r.mesh->boundsCenter();
  return r.transform().TransformPoint({c.x, r.mesh->boundsMin().y, c.z});
}

TEST(LevelDressing, EveryPieceStandsOnTheGround) {
  testing::GameWorld w({.level = 0});
  w.Frames(1);
  Manger& director = w.director();
  const LevelCatalog& catalog = LevelCatalog::Current();
  std::vector<bool> environmentChecked(catalog.environments.size(), false);
  int pieces = 0;
  for (std::size_t i = 0; i < director.L_Props.size(); ++i) {
    ASSERT_TRUE(BuildLevel(*director.gameObject().scene(), director, static_cast<int>(i)));
    const auto e = static_cast<std::size_t>(catalog.levels[i].record.Envirment);
    const EnvironmentDef& place = catalog.environments[e];
    // The level's own pieces stand on the flat shooting ground.
    for (Transform* child : director.L_Props[i]->transform().Children()) {
      if (child->gameObject().name() != kDressingObject) continue;
      for (MeshRenderer* r : child->gameObject().GetComponentsInChildren<MeshRenderer>(true)) {
        const glm::vec3 foot = Foot(*r);
        EXPECT_NEAR(foot.y, GroundHeight(place, foot.x, foot.z), 0.05f)
            << "level " << i + 1 << ": " << r->gameObject().name() << " at " << foot.x << ", " << foot.z;
        ++pieces;
      }
    }
    if (environmentChecked[e]) continue;
    environmentChecked[e] = true;
    // The place's scattered scenery on the hills: at or a little into the
    // ground under its middle (the uphill side of a slope), never above it.
    for (MeshRenderer* r : director.Enviroment[e]->GetComponentsInChildren<MeshRenderer>(true)) {
      static const std::vector<std::string> kScattered{"Tree", "Pine", "Rock", "Cactus", "Log", "HayBale", "CrateStack",
                                                       "Cabin", "Barn", "Silo", "Warehouse", "Tractor", "Fence",
                                                       "ContainerStack"};
      if (std::find(kScattered.begin(), kScattered.end(), r->gameObject().name()) == kScattered.end()) continue;
      const glm::vec3 foot = Foot(*r);
      const float ground = GroundHeight(place, foot.x, foot.z);
      EXPECT_LE(foot.y, ground + 0.05f) << place.name << ": " << r->gameObject().name() << " floats at " << foot.x << ", " << foot.z;
      EXPECT_GE(foot.y, ground - 1.5f) << place.name << ": " << r->gameObject().name() << " is sunk at " << foot.x << ", " << foot.z;
      ++pieces;
    }
  }
  EXPECT_GT(pieces, 1000) << "every level's dressing and every place's scenery were looked at";
}

// The terrain drawn is the ground the rest of the place stands on: each
// environment's ground mesh, where its object stands, at the heights the
// dressing, the walls, the water and the shadows are placed by (the
// harbour's basins once lay 60 m beyond their walls).
TEST(LevelDressing, TheGroundDrawnHasTheHeightsThePlaceIsBuiltOn) {
  testing::GameWorld w({.level = 0});
  w.Frames(1);
  Manger& director = w.director();
  const LevelCatalog& catalog = LevelCatalog::Current();
  std::vector<bool> checked(catalog.environments.size(), false);
  for (std::size_t level = 0; level < director.L_Props.size(); ++level) {
    const auto e = static_cast<std::size_t>(catalog.levels[level].record.Envirment);
    if (checked[e]) continue;
    checked[e] = true;
    // Only the level played is built, with its environment.
    ASSERT_TRUE(BuildLevel(*director.gameObject().scene(), director, static_cast<int>(level)));
    const EnvironmentDef& place = catalog.environments[e];
    const MeshRenderer* ground = nullptr;
    for (MeshRenderer* r : director.Enviroment[e]->GetComponentsInChildren<MeshRenderer>(true)) {
      if (r->gameObject().name() == "Ground") ground = r;
    }
    ASSERT_NE(ground, nullptr) << place.name;
    ASSERT_FALSE(ground->mesh->vertices.empty()) << place.name;
    int below = 0;
    for (std::size_t i = 0; i < ground->mesh->vertices.size(); i += 7) {
      const glm::vec3 at = ground->transform().TransformPoint(ground->mesh->vertices[i].position);
      ASSERT_NEAR(at.y, GroundHeight(place, at.x, at.z), 0.01f) << place.name << " at " << at.x << ", " << at.z;
      below += place.water && at.y < place.waterLevel ? 1 : 0;
    }
    if (place.water) {
      EXPECT_GT(below, 0) << place.name << ": the ground falls under the water somewhere";
    }
  }
  EXPECT_TRUE(std::all_of(checked.begin(), checked.end(), [](bool c) { return c; })) << "every environment was looked at";
}

// Where the view at rest from `eye` meets open water before the fog hides it:
// the solid angle (square degrees) of water seen, marched bearing by bearing
// over the rest view's width at 16:9 (60 degrees tall, so 45.8 either side)
// and step by step out along each, water hidden behind nearer ground or water
// counting for nothing.
float WaterInView(const EnvironmentDef& place, const glm::vec3& eye, float yaw) {
  float seen = 0.0f;
  for (float b = yaw - 45.0f; b <= yaw + 45.0f; b += 1.0f) {
    const glm::vec2 dir{std::sin(glm::radians(b)), std::cos(glm::radians(b))};
    float highest = -90.0f;  // degrees above the horizon of the nearest cover so far
    for (float t = 1.0f; t < place.fogEnd; t += 0.5f) {
      const glm::vec2 q = glm::vec2(eye.x, eye.z) + dir * t;
      const float ground = GroundHeight(place, q.x, q.y);
      const bool water = place.water && ground < place.waterLevel;
      const float angle = glm::degrees(std::atan2((water ? place.waterLevel : ground) - eye.y, t));
      if (angle <= highest) continue;
      if (water && highest > -90.0f) seen += angle - highest;
      highest = angle;
    }
  }
  return seen;
}

TEST(LevelDressing, TheHarboursWaterShowsAtRestAndNothingStandsInIt) {
  testing::GameWorld w({.level = 0});
  w.Frames(1);
  Manger& director = w.director();
  const LevelCatalog& catalog = LevelCatalog::Current();
  int wet = 0;
  for (std::size_t i = 0; i < director.L_Props.size(); ++i) {
    const LevelDef& level = catalog.levels[i];
    const EnvironmentDef& place = catalog.environments[static_cast<std::size_t>(level.record.Envirment)];
    if (!place.water) continue;
    ++wet;
    ASSERT_TRUE(BuildLevel(*director.gameObject().scene(), director, static_cast<int>(i)));
    GameObject& group = *director.L_Props[i];
    // Targets and carriers stand on the quay, a stride clear of its edge.
    for (BulletDetecte* target : group.GetComponentsInChildren<BulletDetecte>(true)) {
      const glm::vec3 at = target->transform().Position();
      EXPECT_GE(WaterDistance(place, at.x, at.z), 3.0f) << "level " << i + 1 << ": " << target->gameObject().name() << " at "
                                                         << at.x << ", " << at.z << " stands by or in the water";
    }
    // So do the yards people walk, corner to corner.
    for (const NpcGroupDef& npcs : level.npcGroups) {
      const NpcYardDef yard = YardOf(npcs);
      for (float sx : {-0.5f, 0.5f}) {
        for (float sz : {-0.5f, 0.5f}) {
          const float x = yard.centre.x + sx * yard.size.x;
          const float z = yard.centre.z + sz * yard.size.y;
          EXPECT_GE(WaterDistance(place, x, z), 3.0f) << "level " << i + 1 << ": a yard's corner " << x << ", " << z;
        }
      }
    }
    const glm::vec3 eye = level.shootingPosition + glm::vec3(0.0f, 1.6f, 0.0f);
    EXPECT_GT(WaterDistance(place, eye.x, eye.z), 10.0f) << "level " << i + 1 << ": the shooter stands on the quay";
    // A strip of water in view at the least: about 240 by 12 pixels at 1280x720.
    EXPECT_GE(WaterInView(place, eye, level.yaw), 15.0f) << "level " << i + 1 << ": no water to be seen at rest";
  }
  EXPECT_GT(wet, 0) << "a place with water was looked at";
  // A place without water has none anywhere.
  EXPECT_EQ(WaterDistance(catalog.environments[0], 0.0f, 500.0f), kNoWater);
}

}  // namespace
}  // namespace marksman
