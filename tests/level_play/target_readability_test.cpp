// Every target of every level can be made out at 1280x720: at least 24 px tall
// through the raised scope of the level's own free gun, laid on it, and at
// least 5 px tall at rest, with the view turned onto it. Heights are measured
// by projecting the target's collider box (the shape the shot must meet) with
// the main camera's projection, from the shooting position's eye.
#include <algorithm>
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
#include "scenes/level_builder.h"
#include "scenes/player_rig.h"

namespace marksman {
namespace {

using namespace platform;

constexpr float kScreenWidth = 1280.0f;
constexpr float kScreenHeight = 720.0f;
constexpr float kScopedPixels = 24.0f;
constexpr float kRestPixels = 5.0f;

// The collider's bounding box corners in world space.
std::vector<glm::vec3> Corners(const Collider& collider) {
  glm::vec3 half{0.0f};
  if (auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
    half = box->size() * 0.5f;
  } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
    half = glm::vec3(capsule->radius());
    half[static_cast<int>(capsule->direction())] = capsule->height() * 0.5f;
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
    half = glm::vec3(sphere->radius());
  }
  std::vector<glm::vec3> out;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 sign{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
    out.push_back(collider.transform().TransformPoint(collider.center() + sign * half));
  }
  return out;
}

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

    std::vector<const Collider*> targets;
    for (BulletDetecte* target : group.GetComponentsInChildren<BulletDetecte>()) {
      // A person's points sit on a child of its own: the body is what the player looks for.
      if (target->transform().Parent() && target->transform().Parent()->gameObject().GetComponent<AI>()) continue;
      if (target->GetComponent<AI>()) continue;
      targets.push_back(target->GetComponent<Collider>());
    }
    for (AI* npc : group.GetComponentsInChildren<AI>()) targets.push_back(npc->GetComponent<CapsuleCollider>());

    int n = 0;
    for (const Collider* target : targets) {
      ++n;
      ASSERT_NE(target, nullptr) << "level " << i + 1;
      const std::vector<glm::vec3> corners = Corners(*target);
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

}  // namespace
}  // namespace marksman
