// Every target of every level can be made out at 1280x720: at least 24 px tall
// through the raised scope of the level's own free gun, laid on it, and at
// least 5 px tall at rest, with the view turned onto it. Heights are measured
// by projecting the target's collider box (the shape the shot must meet) with
// the main camera's projection, from the shooting position's eye.
//
// And every target stands out from what lies behind it from the eye: its
// colour, lit by its level's sun and ambient light and fogged by its distance
// the way the mesh shader does it, differs enough from its backdrop board, the
// set dressing the line of sight meets beyond it, or the ground, water or sky
// it meets after that.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "first_person/ai.h"
#include "first_person/player_weapons.h"
#include "game_scene_world.h"
#include "level_play/bullet_detecte.h"
#include "level_play/level_catalog.h"
#include "platform/fpkit/sights_control.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/physics/collider.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "scenes/level_builder.h"
#include "scenes/player_rig.h"
#include "support/collider_corners.h"

namespace marksman {
namespace {

using namespace platform;

constexpr float kScreenWidth = 1280.0f;
constexpr float kScreenHeight = 720.0f;
constexpr float kScopedPixels = 24.0f;
constexpr float kRestPixels = 5.0f;

// Pixels from the lowest to the highest corner on a 1280x720 screen, with the
// view at `eye` turned onto the box's middle and a vertical field of `fov` degrees.
float PixelsTall(const std::vector<glm::vec3>& corners, const glm::vec3& eye, float fov) {
  glm::vec3 middle{0.0f};
  for (const glm::vec3& c : corners) middle += c / static_cast<float>(corners.size());
  const glm::mat4 view = glm::lookAt(eye, middle, glm::vec3(0.0f, 1.0f, 0.0f));
  const glm::mat4 projection = glm::perspective(glm::radians(fov), kScreenWidth / kScreenHeight, 0.05f, 2000.0f);
  float low = 1e9f;
  float high = -1e9f;
  for (const glm::vec3& c : corners) {
    const glm::vec4 clip = projection * view * glm::vec4(c, 1.0f);
    const float y = clip.y / clip.w;
    low = std::min(low, y);
    high = std::max(high, y);
  }
  return (high - low) * 0.5f * kScreenHeight;
}

// The shapes the player looks for in a level's props group: each prop
// target's collider and each person's body.
std::vector<const Collider*> TargetsOf(GameObject& group) {
  std::vector<const Collider*> targets;
  for (BulletDetecte* target : group.GetComponentsInChildren<BulletDetecte>()) {
    // A person's points sit on a child of its own: the body is what the player looks for.
    if (target->transform().Parent() && target->transform().Parent()->gameObject().GetComponent<AI>()) continue;
    if (target->GetComponent<AI>()) continue;
    targets.push_back(target->GetComponent<Collider>());
  }
  for (AI* npc : group.GetComponentsInChildren<AI>()) targets.push_back(npc->GetComponent<CapsuleCollider>());
  return targets;
}

TEST(TargetReadability, EveryTargetOfEveryLevelCanBeMadeOutScopedAndAtRest) {
  testing::GameWorld w({.level = 0});
  w.Frames(2);
  Manger& director = w.director();
  PlayerWeapons& weapons = *GameManager::instance->FpsWeapon;
  const float restFov = w.engine().FindAllObjects("PlayerBody").front()->GetComponent<SightsControl>()->defaultFov;
  int checked = 0;
  for (std::size_t i = 0; i < director.L_Props.size(); ++i) {
    const LevelDef& level = LevelCatalog::Current().levels[i];
    const bool shotgun = level.record.Weapon_Type == LevelManager::WeaponType::Shotgun;
    const float scopedFov = weapons.UnitOfSlot(shotgun ? kShotgunSlot : kSniperSlot)->zoomFov;
    ASSERT_TRUE(BuildLevel(*director.gameObject().scene(), director, static_cast<int>(i)));
    GameObject& group = *director.L_Props[i];
    group.SetActive(true);
    const glm::vec3 eye = director.P_Position[i]->transform().Position() + glm::vec3(0.0f, 1.6f, 0.0f);

    const std::vector<const Collider*> targets = TargetsOf(group);

    int n = 0;
    for (const Collider* target : targets) {
      ++n;
      ASSERT_NE(target, nullptr) << "level " << i + 1;
      const std::vector<glm::vec3> corners = testing::ColliderCorners(*target);
      const float distance = glm::length(target->transform().Position() - eye);
      const float scoped = PixelsTall(corners, eye, scopedFov);
      const float rest = PixelsTall(corners, eye, restFov);
      std::ostringstream who;
      who << "level " << i + 1 << ": target " << n << " (" << target->gameObject().name() << ", "
          << static_cast<int>(distance + 0.5f) << " m)";
      EXPECT_GE(scoped, kScopedPixels) << who.str() << " is " << scoped << " px tall through the scope";
      EXPECT_GE(rest, kRestPixels) << who.str() << " is " << rest << " px tall at rest";
      ++checked;
    }
    group.SetActive(false);
  }
  EXPECT_GT(checked, 400) << "every level's targets were measured";
}

// ---------------------------------------------------------------- standing out

// The least colour difference, CIE76 delta E in CIELAB, between a target and
// what is behind it. About 2 is the least one sees with two patches side by
// side, up to 10 one sees at a glance as a shade of the same colour, and from
// about 11 on the two read as different colours: a target a few pixels wide
// on a phone needs that, with a margin (a green bottle on a cream board is
// about 35, a white plate on snow about 5, a clear bottle on a pale board 10).
constexpr float kLeastDeltaE = 12.0f;

// A surface's colour, rgb 0..1: its first material's colour times its
// texture's mean, times its vertices' mean tint.
glm::vec4 SurfaceColour(const MeshRenderer& r) {
  glm::vec4 c = r.materials.empty() ? glm::vec4(0.7f, 0.7f, 0.7f, 1.0f) : r.materials.front()->color;
  if (!r.materials.empty() && r.materials.front()->texture) {
    const std::vector<std::uint8_t>& px = r.materials.front()->texture->pixels();
    glm::vec3 sum{0.0f};
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) sum += glm::vec3(px[i], px[i + 1], px[i + 2]) / 255.0f;
    c = glm::vec4(glm::vec3(c) * sum / static_cast<float>(std::max<std::size_t>(1, px.size() / 4)), c.w);
  }
  if (r.mesh && !r.mesh->vertices.empty()) {
    glm::vec3 sum{0.0f};
    for (const MeshVertex& v : r.mesh->vertices) {
      sum += glm::vec3(v.color & 0xFFu, (v.color >> 8) & 0xFFu, (v.color >> 16) & 0xFFu) / 255.0f;
    }
    c = glm::vec4(glm::vec3(c) * sum / static_cast<float>(r.mesh->vertices.size()), c.w);
  }
  return c;
}

float Volume(const MeshRenderer& r) {
  if (!r.mesh) return 0.0f;
  const glm::vec3 size = r.mesh->boundsMax() - r.mesh->boundsMin();
  return size.x * size.y * size.z;
}

// What a target looks like: the biggest surface of its object and the objects
// under it (a bottle's glass, a plate's disc, a person's coat).
const MeshRenderer* LookOf(const GameObject& target) {
  const MeshRenderer* best = nullptr;
  for (MeshRenderer* r : const_cast<GameObject&>(target).GetComponentsInChildren<MeshRenderer>()) {
    if (!best || Volume(*r) > Volume(*best)) best = r;
  }
  return best;
}

// The sun and sky a level is drawn with.
struct Lighting {
  EnvironmentLook look;
  glm::vec3 toSun{0.0f, 1.0f, 0.0f};
  glm::vec3 sun{0.0f};
  // As the mesh shader lights a surface of colour `c` facing `n`, `d` metres
  // from the eye, fog included.
  glm::vec3 Lit(const glm::vec3& c, const glm::vec3& n, float d) const {
    const glm::vec3 light = look.ambient * (0.8f + 0.2f * n.y) + sun * std::max(glm::dot(n, toSun), 0.0f);
    const float fog = look.fog ? std::clamp((d - look.fogStart) / std::max(look.fogEnd - look.fogStart, 0.001f), 0.0f, 1.0f) : 0.0f;
    return glm::mix(c * light, look.fogColor, fog);
  }
  // The sky in direction `dir`, as the sky dome draws it.
  glm::vec3 Sky(const glm::vec3& dir) const {
    return dir.y > 0.0f ? glm::mix(look.skyHorizon, look.skyTop, std::sqrt(dir.y)) : look.skyHorizon;
  }
};

glm::vec3 Lab(const glm::vec3& srgb) {
  auto linear = [](float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  const glm::vec3 l{linear(srgb.x), linear(srgb.y), linear(srgb.z)};
  const glm::vec3 xyz{(0.4124f * l.x + 0.3576f * l.y + 0.1805f * l.z) / 0.95047f,
                      0.2126f * l.x + 0.7152f * l.y + 0.0722f * l.z,
                      (0.0193f * l.x + 0.1192f * l.y + 0.9505f * l.z) / 1.08883f};
  auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
  return {116.0f * f(xyz.y) - 16.0f, 500.0f * (f(xyz.x) - f(xyz.y)), 200.0f * (f(xyz.y) - f(xyz.z))};
}

float DeltaE(const glm::vec3& a, const glm::vec3& b) { return glm::length(Lab(a) - Lab(b)); }

std::string Rgb(const glm::vec3& c) {
  std::ostringstream out;
  out.precision(2);
  out << std::fixed << c.x << " " << c.y << " " << c.z;
  return out.str();
}

// Where the ray from `eye` along `dir` enters the object's mesh bounds, in
// metres along the ray, if it does.
std::optional<float> RayEntersBounds(const MeshRenderer& r, const glm::vec3& eye, const glm::vec3& dir) {
  if (!r.mesh) return std::nullopt;
  const Transform& t = r.transform();
  const glm::vec3 a = t.InverseTransformPoint(eye);
  const glm::vec3 b = t.InverseTransformPoint(eye + dir);
  const glm::vec3 d = b - a;  // one metre of the ray, in the mesh's space
  float t0 = 0.0f;
  float t1 = 1e9f;
  for (int i = 0; i < 3; ++i) {
    if (std::abs(d[i]) < 1e-9f) {
      if (a[i] < r.mesh->boundsMin()[i] || a[i] > r.mesh->boundsMax()[i]) return std::nullopt;
      continue;
    }
    float ta = (r.mesh->boundsMin()[i] - a[i]) / d[i];
    float tb = (r.mesh->boundsMax()[i] - a[i]) / d[i];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return std::nullopt;
  }
  return t0;
}

TEST(TargetReadability, EveryTargetOfEveryLevelStandsOutFromWhatIsBehindIt) {
  testing::GameWorld w({.level = 0});
  w.Frames(2);
  Manger& director = w.director();
  const LevelCatalog& catalog = LevelCatalog::Current();
  int checked = 0;
  for (std::size_t i = 0; i < director.L_Props.size(); ++i) {
    const LevelDef& level = catalog.levels[i];
    ASSERT_TRUE(BuildLevel(*director.gameObject().scene(), director, static_cast<int>(i)));
    const auto e = static_cast<std::size_t>(level.record.Envirment);
    ASSERT_LT(e, catalog.environments.size()) << "level " << i + 1;
    const EnvironmentDef& place = catalog.environments[e];
    GameObject& environment = *director.Enviroment[e];
    Lighting lighting;
    lighting.look = environment.GetComponent<RenderEnvironment>()->look;
    for (Light* sun : environment.GetComponentsInChildren<Light>(true)) {
      lighting.toSun = -sun->transform().Forward();
      lighting.sun = sun->color * sun->intensity;
    }
    GameObject& group = *director.L_Props[i];
    group.SetActive(true);
    const glm::vec3 eye = director.P_Position[i]->transform().Position() + glm::vec3(0.0f, 1.6f, 0.0f);

    // What can stand behind a target: the backdrop boards and the dressing.
    std::vector<const MeshRenderer*> behind;
    for (MeshRenderer* r : group.GetComponentsInChildren<MeshRenderer>()) {
      const std::string& name = r->gameObject().name();
      const Transform* parent = r->transform().Parent();
      if (name == "Face" || (parent && parent->gameObject().name() == kDressingObject)) behind.push_back(r);
    }

    int n = 0;
    for (const Collider* target : TargetsOf(group)) {
      ++n;
      const MeshRenderer* look = LookOf(target->gameObject());
      ASSERT_NE(look, nullptr) << "level " << i + 1 << ": target " << n << " has nothing to see";
      const glm::vec3 middle = target->transform().TransformPoint(target->center());
      const float distance = glm::length(middle - eye);
      const glm::vec3 dir = (middle - eye) / distance;
      const glm::vec3 facing = glm::normalize(glm::vec3(-dir.x, 0.0f, -dir.z));

      // The nearest board or piece the line of sight meets beyond the target.
      const MeshRenderer* nearest = nullptr;
      float nearestAt = 1e9f;
      for (const MeshRenderer* r : behind) {
        const std::optional<float> at = RayEntersBounds(*r, eye, dir);
        if (at && *at > distance && *at < nearestAt) {
          nearest = r;
          nearestAt = *at;
        }
      }
      std::vector<std::pair<glm::vec3, std::string>> backgrounds;
      if (nearest) {
        backgrounds.emplace_back(lighting.Lit(glm::vec3(SurfaceColour(*nearest)), facing, nearestAt),
                                 nearest->gameObject().name() == "Face" ? "its backdrop" : nearest->gameObject().name());
      } else {
        // Else the ground (either of its colours) or the sea where the line
        // meets it, or the sky where it does not before the fog hides all.
        float t = distance;
        for (; t < lighting.look.fogEnd; t += 0.5f) {
          const glm::vec3 q = eye + dir * t;
          if (q.y <= GroundHeight(place, q.x, q.z)) break;
          if (place.water && q.y <= place.waterLevel && WaterDistance(place, q.x, q.z) == 0.0f) break;
        }
        const glm::vec3 q = eye + dir * t;
        const glm::vec3 up{0.0f, 1.0f, 0.0f};
        if (t >= lighting.look.fogEnd) {
          backgrounds.emplace_back(lighting.Sky(dir), "the sky");
        } else if (place.water && q.y <= place.waterLevel + 0.01f && WaterDistance(place, q.x, q.z) == 0.0f) {
          backgrounds.emplace_back(lighting.Lit(place.waterColor, up, t), "the sea");
        } else {
          // The terrain's vertices darken the ground a little.
          backgrounds.emplace_back(lighting.Lit(place.ground * 0.92f, up, t), "the ground");
          if (place.groundVariation > 0.0f) backgrounds.emplace_back(lighting.Lit(place.groundAlt * 0.92f, up, t), "the ground's patches");
        }
      }
      const glm::vec4 own = SurfaceColour(*look);
      const bool glass = !look->materials.empty() && look->materials.front()->transparent;
      for (const auto& [background, what] : backgrounds) {
        glm::vec3 seen = lighting.Lit(glm::vec3(own), facing, distance);
        // Glass shows what is behind it through itself.
        if (glass) seen = glm::mix(background, seen, own.w);
        const float difference = DeltaE(seen, background);
        EXPECT_GE(difference, kLeastDeltaE)
            << "level " << i + 1 << ": target " << n << " (" << target->gameObject().name() << ", "
            << static_cast<int>(distance + 0.5f) << " m, " << place.name << ") differs from " << what << " by delta E "
            << difference << " (seen as " << Rgb(seen) << " against " << Rgb(background) << ")";
        ++checked;
      }
    }
    group.SetActive(false);
  }
  EXPECT_GT(checked, 400) << "every level's targets were compared";
}

}  // namespace
}  // namespace marksman
