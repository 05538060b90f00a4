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
//
// Level data (a props entry of data/levels.json) for each group:
//   {"kind": "npc_patrol", "route": [[x,y,z], ...], "count": 1, "points": 40, "hits": 1,
//    "once": false, "run": false}
//   {"kind": "npc_guards", "posts": [{"position": [x,y,z], "yaw": 180}, ...], "points": 30, "hits": 2}
//   {"kind": "npc_fight", "guards": [posts], "hunters": [posts], "points": 30, "hunterPoints": 50,
//    "hits": 2}
// and, in any of them, optionally "yard": {"centre": [x,y,z], "size": [x,z]} (else a yard
// around the group's points with 4 m to spare), "walkSpeed", "runSpeed" (metres per second),
// "shirt": "#rrggbb" and "npcHitsCanDown" (fights: whether NPC shots may down an NPC).
// Points are booked per counted hit of the player ("points" each, at most "hits" times
// per NPC; see NpcScoreTargets for what a level can count on).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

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
/// Shooting range of the game's NPCs, metres (the agent's default).
inline constexpr float kNpcShootRange = 15.0f;
/// The shooting position keeps at least this much farther than kNpcShootRange from every yard, metres.
inline constexpr float kShootingPositionMargin = 1.0f;

/// A flat slab of walkable ground: its top's centre and its size along X and Z, metres.
struct NpcYardDef {
  glm::vec3 centre{0.0f};
  glm::vec2 size{10.0f, 10.0f};
};

/// Where an NPC stands and which way it faces (degrees, 0 looks along +Z).
struct NpcPost {
  glm::vec3 position{0.0f};
  float yaw = 0.0f;
};

enum class NpcGroupKind {
  Patrol,  ///< targets walking a route back and forth (or once)
  Guards,  ///< standing watch at their posts; shot at, they turn and run at the player
  Fight,   ///< faction-2 hunters against faction-1 guards, a fight the player can join
};

struct NpcGroupDef {
  NpcGroupKind kind = NpcGroupKind::Guards;
  /// Patrol: the route, at least 2 points; `count` NPCs start on its points in turn.
  std::vector<glm::vec3> route;
  int count = 1;
  bool patrolOnce = false;
  bool runOnPatrol = false;
  /// Guards, and the guards of a fight.
  std::vector<NpcPost> posts;
  /// Fight: the hunters (faction 2).
  std::vector<NpcPost> hunters;
  /// Points per counted hit of a guard or patrolling NPC, and of a hunter; >= 0.
  int points = 0;
  int hunterPoints = 0;
  /// The player's hits it takes to down one NPC, >= 1.
  int hits = 1;
  /// Whether the NPCs' shots bring each other down. Off by default, so that every
  /// NPC waits for the player's shots and its points stay within reach.
  bool npcHitsCanDown = false;
  float walkSpeed = 1.0f;
  float runSpeed = 6.0f;
  /// Walkable ground; none takes the rectangle round the group's points, 4 m to spare.
  std::optional<NpcYardDef> yard;
  std::optional<glm::vec4> shirt;
};

/// One NPC as the level's score sees it: `points` for each counted hit of the
/// player, at most `hits` of them; at least `sureHits` whatever the NPCs do to
/// each other (in a fight NPC shots may wound it down to its last hit, or, with
/// npcHitsCanDown, bring it down before the player fires).
struct NpcScoreTarget {
  int points = 0;
  int hits = 1;
  int sureHits = 1;
};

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
/// The yard `group` stands on: its own, or the rectangle round its points.
NpcYardDef YardOf(const NpcGroupDef& group);
/// Checks that `shootingPosition` lies farther than the NPCs' shooting range (plus
/// the margin) from `yard`. Returns an empty text when it does, else what is wrong.
std::string CheckShootingPosition(const NpcYardDef& yard, const glm::vec3& shootingPosition);
/// Builds the NPC group (its yard, route and NPCs under `parent`, e.g. the level's
/// props group, and the scene's NPC Manager) in `scene`, after checking it against
/// `shootingPosition`; `director` books the points. Positions are world positions.
NpcGroupResult BuildNpcGroup(platform::Scene& scene, const NpcGroupDef& group, const glm::vec3& shootingPosition,
                             Manger* director, platform::Transform* parent = nullptr);
/// The NPCs of `group` as score targets, for the level's solver.
std::vector<NpcScoreTarget> NpcScoreTargets(const NpcGroupDef& group);

/// Whether `kind` names an NPC group of the level data ("npc_patrol", "npc_guards", "npc_fight").
bool IsNpcGroupKind(const std::string& kind);
/// Reads one NPC group from its props entry; nothing, with `error` saying which
/// field is wrong, when it is malformed.
std::optional<NpcGroupDef> ParseNpcGroup(const nlohmann::json& entry, std::string& error);

/// Builds one NPC in `scene`, under `parent` when given; `director` books its
/// points (none books nothing). The NPC starts itself on its first frames.
NpcParts BuildNpc(platform::Scene& scene, const NpcDef& def, Manger* director, platform::Transform* parent = nullptr);
/// Makes `npc` (a fresh object) the NPC of `def`; its place is left as it is.
NpcParts DressNpc(platform::GameObject& npc, const NpcDef& def, Manger* director);
/// A template of the NPC of `def` for spawn points (the spawn point places it).
std::shared_ptr<const platform::Prefab> NpcPrefab(const NpcDef& def, Manger* director);

}  // namespace marksman
