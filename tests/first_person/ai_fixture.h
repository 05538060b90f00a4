// The game scene's player rig, an "NPC Manager" and a yard of walkable ground
// in front of the player, with helpers that place NPCs on it and drive the
// player's side of what they see and hear.
#pragma once

#include <functional>
#include <string>

#include "first_person/ai.h"
#include "level_play/rig_fixture.h"
#include "platform/fpkit/health_component.h"
#include "platform/fpkit/npc_roster.h"
#include "platform/fpkit/npc_weapon.h"
#include "platform/fpkit/waypoint_set.h"
#include "platform/math/conventions.h"
#include "platform/nav/navigation_service.h"
#include "scenes/npc_builders.h"

namespace marksman::testing {

class NpcFixture : public RigFixture {
 protected:
  NpcFixture() : nav(platform::InstallNavigation(engine)) {
    platform::NavMeshBuildSettings settings;
    settings.sourceLayers = platform::LayerBit(kNpcYardLayer);
    nav.SetSettings(settings);
  }

  /// The player at the origin looking along +Z, a yard of `size` metres centred on
  /// `yardCentre` (its top at y = 0) and the roster.
  void BuildWorld(const glm::vec3& yardCentre = {0.0f, 0.0f, 10.0f}, const glm::vec2& size = {40.0f, 40.0f}) {
    BuildLevel();
    platform::Engine::BuildScope build(engine);
    platform::GameObject& yard = engine.CreateObject("Yard");
    yard.SetLayer(kNpcYardLayer);
    yard.transform().SetPosition(yardCentre + glm::vec3(0.0f, -0.05f, 0.0f));
    yard.AddComponent<platform::BoxCollider>().SetSize({size.x, 0.1f, size.y});
    platform::GameObject& manager = engine.CreateObject(platform::NpcRoster::kObjectName);
    roster = &manager.AddComponent<platform::NpcRoster>();
  }
  /// Builds the mesh (after the NPCs and walls are in place) and runs one frame.
  void Bake() {
    ASSERT_EQ(nav.Build(), platform::NavBuildStatus::Built);
    engine.Frame();
  }

  /// An NPC standing at `position` turned by `yaw` degrees (0 looks along +Z), built
  /// the way the game builds them; `def` gives the rest.
  AI& Npc(const glm::vec3& position, float yaw = 180.0f, NpcDef def = {}) {
    def.position = position;
    def.yaw = yaw;
    last = BuildNpc(engine.scenes().ActiveScene(), def, director);
    return *last.ai;
  }
  /// A wall on the cover layer, `size` metres, standing on the ground at `foot`.
  platform::GameObject& Wall(const glm::vec3& foot, const glm::vec3& size) {
    platform::GameObject& w = engine.CreateObject("Wall");
    w.SetLayer(kNpcCoverLayer);
    w.transform().SetPosition(foot + glm::vec3(0.0f, size.y * 0.5f, 0.0f));
    w.AddComponent<platform::BoxCollider>().SetSize(size);
    return w;
  }

  /// Runs until `ai` has settled on the mesh and its first second is over, then
  /// stops its behaviour loops, so a test drives its perception by hand.
  void Hold(AI& ai) {
    ASSERT_TRUE(RunUntil([&] { return ai.spawnTime > 0.0f && Now() > ai.spawnTime + 1.05f; }, 600));
    for (const char* loop : {"SpawnNPC", "StandWatch", "Patrol", "AttackTarget", "RotateTowards"}) ai.StopRoutine(loop);
  }
  /// One of the player's shots lands on the NPC that `ai` belongs to.
  bool ShootNpc(AI& ai) {
    platform::RaycastHit hit;
    hit.collider = ai.GetComponent<platform::CapsuleCollider>();
    hit.point = ai.transform().Position() + glm::vec3(0.0f, 1.2f, 0.0f);
    platform::HealthComponent* health = ai.GetComponent<platform::HealthComponent>();
    return health && health->TakePlayerShot(hit);
  }

  platform::PlayerMover& Mover() { return *rig.body->GetComponent<platform::PlayerMover>(); }
  /// The weapon in the player's hands, as the NPCs' hearing finds it.
  platform::WeaponUnit& Unit() { return *rig.weapons->CurrentWeaponUnitComponent; }
  /// The player's weapon sounds a shot now (without firing a round).
  void PlayerShotNow() { Unit().releaseTimer = platform::Time::Now(); }
  /// Moves the player (its rig) to `position` and lets one frame place everything.
  void MovePlayer(const glm::vec3& position) {
    rig.root->transform().SetPosition(position);
    engine.Frame();
  }
  /// Angle in degrees between the NPC's facing and the flat direction to `point`.
  static float FacingError(const AI& ai, const glm::vec3& point) {
    glm::vec3 flat = point - ai.transform().Position();
    flat.y = 0.0f;
    return platform::AngleBetween(ai.transform().Forward(), flat);
  }
  /// Steps frames until `condition` holds (at most `maxFrames`); returns whether it did.
  bool RunUntil(const std::function<bool()>& condition, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (condition()) return true;
      engine.Frame();
    }
    return condition();
  }
  float Now() const { return platform::Time::Now(); }
  int AnimState(const AI& ai) const {
    return ai.AnimatorComponent ? ai.AnimatorComponent->GetInteger("AnimState") : -1;
  }

  platform::NavigationService& nav;
  platform::NpcRoster* roster = nullptr;
  /// What the last Npc() call built.
  NpcParts last;
};

}  // namespace marksman::testing
