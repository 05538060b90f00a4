// NPCs for the game scene's set-up: one NPC with everything it carries, and
// the groups a level places (patrolling targets, guards, a fight of hunters
// against guards), with the "NPC Manager" and the walkable yards they stand on.
//
// NPCs walk only on yards: flat slabs on their own layer, from which alone the
// navigation mesh is made, so the rest of the level (the player's ground
// included) is out of their reach. Each group stands on its own yard. The
// player's shooting position must lie farther than an NPC's shooting range
// (15 m) from every yard: no NPC can then come close enough to shoot, and a
// level still ends only by its score or its tries. A group that breaks this,
// or whose NPCs stand off their yard, is not built and its error is logged.
// The groups themselves, and the rules a level's groups keep, are in
// level_play/npc_group_def.h; the level file is read by the level catalog.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include "level_play/npc_group_def.h"
#include "platform/core/engine.h"
#include "scenes/npc_figure.h"

namespace marksman::platform {
class HealthComponent;
class NavAgent;
class NpcWeapon;
}  // namespace marksman::platform

namespace marksman {

class AI;
class BulletDetecte;
class Manger;

/// One NPC.
struct NpcDef {
  std::string name = "NPC";
  /// Where its feet stand (on or near walkable ground), and where it faces: degrees, 0 looks along +Z.
  glm::vec3 position{0.0f};
  float yaw = 0.0f;
  /// 1: the player's side (leaves the player alone until shot at); 2: hunters.
  int faction = 1;
  /// Points booked for every counted hit of the player (a shotgun blast counts once), >= 0.
  int points = 0;
  /// The player's hits it takes to go down, >= 1.
  int hitsToDown = 1;
  /// Whether other NPCs' shots may bring it down (otherwise they leave it 1 hit point).
  bool npcHitsCanDown = true;
  /// Metres per second.
  float walkSpeed = 1.0f;
  float runSpeed = 6.0f;
  /// Voice lines: taunts and alert calls in a fight, answers when used.
  bool voice = true;
  NpcLook look;
};

/// What BuildNpc made.
struct NpcParts {
  platform::GameObject* object = nullptr;
  AI* ai = nullptr;
  platform::NavAgent* agent = nullptr;
  platform::NpcWeapon* weapon = nullptr;
  platform::HealthComponent* health = nullptr;
  /// On the child "Points": books `points` with the level director for each counted hit.
  BulletDetecte* points = nullptr;
  NpcFigure figure;
};

/// Hit points one of the player's shots takes from an NPC.
inline constexpr float kPlayerShotDamage = 50.0f;

/// What BuildNpcGroup made.
struct NpcGroupResult {
  bool built = false;
  /// Why the group was not built (also logged).
  std::string error;
  std::vector<AI*> npcs;
  platform::GameObject* yard = nullptr;
};

/// The "NPC Manager" of `scene` with its roster, made once (a second call returns
/// it); also has the navigation mesh made from the yards' layer alone.
platform::GameObject& BuildNpcManager(platform::Scene& scene);
/// Builds the NPC group (its yard, route and NPCs under `parent`, e.g. the level's
/// props group, and the scene's NPC Manager) in `scene`, after checking it against
/// `shootingPosition`; `director` books the points. Positions are world positions.
NpcGroupResult BuildNpcGroup(platform::Scene& scene, const NpcGroupDef& group, const glm::vec3& shootingPosition,
                             Manger* director, platform::Transform* parent = nullptr);

/// Builds one NPC in `scene`, under `parent` when given; `director` books its
/// points (none books nothing). The NPC starts itself on its first frames.
NpcParts BuildNpc(platform::Scene& scene, const NpcDef& def, Manger* director, platform::Transform* parent = nullptr);
/// Makes `npc` (a fresh object) the NPC of `def`; its place is left as it is.
NpcParts DressNpc(platform::GameObject& npc, const NpcDef& def, Manger* director);
/// A template of the NPC of `def` for spawn points (the spawn point places it).
std::shared_ptr<const platform::Prefab> NpcPrefab(const NpcDef& def, Manger* director);

}  // namespace marksman
