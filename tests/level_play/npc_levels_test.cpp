// A level with people, as it plays in the game scene: its NPCs come with its
// props group and walk, the player's shots on them book their points, and no
// NPC ever gets to fire at the player, so the level ends only by score or tries.
#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

#include "first_person/ai.h"
#include "game_scene_world.h"
#include "level_play/bullet_detecte.h"
#include "level_play/level_catalog.h"
#include "level_play/shot_driver_commands.h"
#include "platform/driver/script_driver.h"
#include "platform/fpkit/fpkit_layers.h"
#include "platform/fpkit/health_component.h"
#include "platform/fpkit/npc_roster.h"
#include "platform/fpkit/npc_weapon.h"
#include "platform/fpkit/player_status.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/render/camera.h"
#include "platform/physics/physics_world.h"

namespace marksman {
namespace {

using namespace platform;

// Level 61 has a patrol, and guards that take two hits each.
constexpr int kLevelIndex = 60;

bool IsPatrol(const AI& ai) { return ai.gameObject().name().rfind("Patrol NPC", 0) == 0; }

class NpcLevelTest : public ::testing::Test {
 protected:
  NpcLevelTest() : w({.level = kLevelIndex}) {}

  glm::vec3 Eye() { return w.director().P_Position[kLevelIndex]->transform().Position() + glm::vec3(0.0f, 1.6f, 0.0f); }
  /// The player fires at `npc`'s chest: the shot's ray goes to the weapon in hand,
  /// which hands what it hits on as it does with every traced hit.
  bool Shoot(AI& npc) {
    const glm::vec3 aim = npc.transform().Position() + glm::vec3(0.0f, 1.3f, 0.0f);
    auto hit = Physics::Raycast(Eye(), aim - Eye(), 2000.0f, kShotMask);
    if (!hit || hit->collider != npc.GetComponent<Collider>()) return false;
    WeaponUnit* unit = nullptr;
    for (WeaponUnit* u : w.engine().FindObjectsOfType<WeaponUnit>()) {
      if (u->hitExtension) unit = u;
    }
    if (!unit) return false;
    w.BookShot();
    unit->hitExtension(*hit);
    return true;
  }
  int ShotsFiredByNpcs() {
    int shots = 0;
    for (NpcWeapon* weapon : w.engine().FindObjectsOfType<NpcWeapon>(true)) shots += weapon->shotsFired();
    return shots;
  }

  testing::GameWorld w;
};

TEST_F(NpcLevelTest, NpcsWalkWithTheirLevelBookTheirPointsAndNeverShootThePlayer) {
  const LevelDef& def = LevelCatalog::Current().levels[kLevelIndex];
  ASSERT_EQ(def.npcGroups.size(), 2u);
  ASSERT_EQ(def.npcGroups[0].kind, NpcGroupKind::Patrol);
  ASSERT_EQ(def.npcGroups[1].kind, NpcGroupKind::Guards);
  ASSERT_EQ(def.npcGroups[1].hits, 2);
  w.Frames(2);
  GameObject& props = *w.director().L_Props[kLevelIndex];
  ASSERT_TRUE(props.activeInHierarchy());
  std::vector<AI*> npcs = props.GetComponentsInChildren<AI>();
  std::vector<AI*> patrol, guards;
  for (AI* ai : npcs) (IsPatrol(*ai) ? patrol : guards).push_back(ai);
  ASSERT_FALSE(patrol.empty());
  ASSERT_FALSE(guards.empty());
  EXPECT_EQ(w.engine().FindObjectsOfType<AI>().size(), npcs.size()) << "only the level played has people about";
  NpcRoster* roster = w.engine().FindObjectOfType<NpcRoster>();
  ASSERT_NE(roster, nullptr) << "the game scene has its NPC Manager";

  std::vector<glm::vec3> starts;
  for (AI* ai : patrol) starts.push_back(ai->transform().Position());
  w.Run(4.0);
  EXPECT_FALSE(roster->playerWithinReach());
  for (std::size_t i = 0; i < patrol.size(); ++i) {
    EXPECT_TRUE(patrol[i]->IsRoutineRunning("Patrol"));
    EXPECT_GT(glm::distance(patrol[i]->transform().Position(), starts[i]), 1.5f) << "it walks its route";
  }
  for (AI* ai : guards) EXPECT_TRUE(ai->IsRoutineRunning("StandWatch"));

  // A walking target is hit on the move and books the points of its group.
  const int patrolPoints = def.npcGroups[0].points;
  ASSERT_TRUE(Shoot(*patrol[0]));
  EXPECT_EQ(w.record().C_Score, patrolPoints);
  EXPECT_TRUE(patrol[0]->GetComponent<HealthComponent>()->dead());

  // A minute of play with the player shooting at the guards now and then: they
  // turn and run, yet none comes near enough to fire.
  PlayerStatus* player = w.engine().FindObjectOfType<PlayerStatus>();
  ASSERT_NE(player, nullptr);
  int score = w.record().C_Score;
  std::size_t next = 0;
  int hits = 0;
  float ran = 0.0f;
  for (int step = 0; step < 12; ++step) {
    if (step % 2 == 1 && next < guards.size()) {
      AI& guard = *guards[next];
      const glm::vec3 before = guard.transform().Position();
      if (Shoot(guard)) {
        ++hits;
        EXPECT_GT(w.record().C_Score, score) << "a hit guard books its points";
        score = w.record().C_Score;
        if (guard.GetComponent<HealthComponent>()->dead()) {
          ++next;
        } else {
          w.Run(2.0);
          ran = std::max(ran, glm::distance(Eye(), before) - glm::distance(Eye(), guard.transform().Position()));
        }
      }
    }
    w.Run(5.0);
  }
  EXPECT_GE(next, 2u) << "guards were brought down";
  EXPECT_GT(ran, 1.0f) << "a wounded guard runs towards the player";
  EXPECT_EQ(score, patrolPoints + hits * def.npcGroups[1].points);
  EXPECT_EQ(ShotsFiredByNpcs(), 0);
  EXPECT_FLOAT_EQ(player->hitPoints, player->maxHitPoints);
  EXPECT_FALSE(w.record().levelFail) << "tries are left: the level goes on";
  EXPECT_FALSE(w.record().levelsuccess) << "the target score asks for more than the people";
}

TEST_F(NpcLevelTest, TheDriverCountsThePeopleAndAimsAtThemUntilTheyAreDown) {
  w.Frames(2);
  GameObject& props = *w.director().L_Props[kLevelIndex];
  std::vector<AI*> npcs = props.GetComponentsInChildren<AI>();
  ASSERT_FALSE(npcs.empty());
  auto counted = [](const GameObject& o) {
    const std::vector<GameObject*> targets = TargetsThatCanScore();
    return std::count(targets.begin(), targets.end(), &o);
  };
  for (AI* ai : npcs) EXPECT_EQ(counted(ai->gameObject()), 1) << ai->gameObject().name();

  AI* patrol = nullptr;
  for (AI* ai : npcs) {
    if (IsPatrol(*ai)) patrol = ai;
  }
  ASSERT_NE(patrol, nullptr);
  ASSERT_TRUE(Shoot(*patrol));
  ASSERT_TRUE(patrol->GetComponent<HealthComponent>()->dead());
  EXPECT_EQ(counted(patrol->gameObject()), 0) << "a person brought down scores no more";

  // With the props out of the way, aim-next finds a person and the view's centre
  // rests on them.
  for (BulletDetecte* t : props.GetComponentsInChildren<BulletDetecte>()) {
    if (t->gameObject().GetComponent<Collider>()) t->gameObject().SetActive(false);
  }
  std::ostringstream out, err;
  ScriptDriver driver(w.engine(), out, err);
  RegisterShotDriverCommands(driver);
  ASSERT_TRUE(driver.Load("aim-next\nwait-frames 1\n", "test"));
  for (int guard = 0; guard < 100 && driver.Advance() == ScriptDriver::Status::Running; ++guard) w.Frames(1);
  ASSERT_EQ(driver.exitCode(), 0) << err.str();
  ASSERT_NE(Camera::Main(), nullptr);
  const Transform& camera = Camera::Main()->transform();
  auto hit = Physics::Raycast(camera.Position(), camera.Forward(), 2000.0f, kShotMask);
  ASSERT_TRUE(hit.has_value());
  AI* aimed = hit->gameObject().GetComponent<AI>();
  ASSERT_NE(aimed, nullptr) << "the view rests on " << hit->gameObject().name();
  EXPECT_NE(aimed, patrol);
}

}  // namespace
}  // namespace marksman
