// Every target of every level can be hit from its shooting position: a ray
// from the player's eye to the target meets the target first. So does a ray
// to every NPC where it starts.
#include <gtest/gtest.h>

#include "first_person/ai.h"
#include "game_scene_world.h"
#include "level_play/bullet_detecte.h"
#include "level_play/level_catalog.h"
#include "platform/physics/physics_world.h"
#include "platform/fpkit/fpkit_layers.h"
#include "scenes/level_builder.h"

namespace marksman {
namespace {

using namespace platform;

TEST(LevelReachTest, EveryTargetIsInPlainSightOfItsShootingPosition) {
  testing::GameWorld w({.level = 0});
  w.Frames(1);
  Manger& director = w.director();
  int checked = 0;
  int npcs = 0;
  for (std::size_t i = 0; i < director.L_Props.size(); ++i) {
    ASSERT_TRUE(BuildLevel(*director.gameObject().scene(), director, static_cast<int>(i)));
    GameObject& group = *director.L_Props[i];
    group.SetActive(true);
    w.Frames(1);  // the group's colliders join the physics world
    glm::vec3 eye = director.P_Position[i]->transform().Position() + glm::vec3(0.0f, 1.6f, 0.0f);
    for (BulletDetecte* target : group.GetComponentsInChildren<BulletDetecte>()) {
      // An NPC's points sit on a child of its own; its body is checked below.
      if (target->transform().Parent() && target->transform().Parent()->gameObject().GetComponent<AI>()) continue;
      Collider* collider = target->GetComponent<Collider>();
      ASSERT_NE(collider, nullptr) << "level " << i + 1;
      // Aim a little above the target's foot, at its middle.
      glm::vec3 aim = target->transform().TransformPoint(collider->center());
      auto hit = Physics::Raycast(eye, aim - eye, 2000.0f, kShotMask);
      ASSERT_TRUE(hit) << "level " << i + 1 << ": nothing on the way to " << target->gameObject().name();
      EXPECT_TRUE(hit->collider == collider) << "level " << i + 1 << ": " << target->gameObject().name() << " is hidden behind "
                                             << hit->collider->gameObject().name();
      ++checked;
    }
    // Every group of the level was built: none broke the rules that keep the player out of reach.
    std::size_t wanted = 0;
    for (const NpcGroupDef& g : LevelCatalog::Current().levels[i].npcGroups) wanted += NpcScoreTargets(g).size();
    EXPECT_EQ(group.GetComponentsInChildren<AI>().size(), wanted) << "level " << i + 1;
    for (AI* npc : group.GetComponentsInChildren<AI>()) {
      Collider* body = npc->GetComponent<CapsuleCollider>();
      ASSERT_NE(body, nullptr) << "level " << i + 1;
      // Its chest, where a scope is laid on it.
      glm::vec3 aim = npc->transform().Position() + glm::vec3(0.0f, 1.3f, 0.0f);
      auto hit = Physics::Raycast(eye, aim - eye, 2000.0f, kShotMask);
      ASSERT_TRUE(hit) << "level " << i + 1 << ": nothing on the way to " << npc->gameObject().name();
      EXPECT_TRUE(hit->collider == body) << "level " << i + 1 << ": " << npc->gameObject().name() << " is hidden behind "
                                         << hit->collider->gameObject().name();
      ++npcs;
    }
    group.SetActive(false);
  }
  EXPECT_GT(checked, 400);
  EXPECT_GT(npcs, 60);
}

}  // namespace
}  // namespace marksman
