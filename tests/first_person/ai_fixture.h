// The game scene's player rig, an "NPC Manager" and a yard of walkable ground
// in front of the player, with helpers that place NPCs on it and drive the
// player's side of what they see and hear.
#pragma once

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

  platform::PlayerMover& Mover() { return *rig.body->GetComponent<platform::PlayerMover>(); }
  /// The player's current weapon sounds a shot now (without firing a round).
  void PlayerShotNow() { Current().releaseTimer = platform::Time::Now(); }
  /// Runs until `seconds` after start, so the NPCs' first second is over.
  void RunUntilTime(float seconds) {
    while (platform::Time::Now() < seconds) engine.Frame();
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
