// The NPC groups a level places, as the level catalog reads them from the
// level file, and the rules every level's groups keep: the yard each group
// stands on, how far the shooting position keeps from it, and the points a
// group's NPCs can surely give. The game scene builds the groups from these
// definitions (scenes/npc_builders.h).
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

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace marksman {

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

/// The yard `group` stands on: its own, or the rectangle round its points.
NpcYardDef YardOf(const NpcGroupDef& group);
/// Every point the group's NPCs stand on or walk to: route points, posts, hunters.
std::vector<glm::vec3> NpcGroupPoints(const NpcGroupDef& group);
/// The group's kind as the level file names it ("npc_patrol", "npc_guards", "npc_fight").
const char* NpcGroupKindName(NpcGroupKind kind);
/// A position for log lines, "(x, y, z)" to a tenth of a metre.
std::string DescribePosition(const glm::vec3& p);
/// Checks that `shootingPosition` lies farther than the NPCs' shooting range (plus
/// the margin) from `yard`. Returns an empty text when it does, else what is wrong.
std::string CheckShootingPosition(const NpcYardDef& yard, const glm::vec3& shootingPosition);
/// The NPCs of `group` as score targets, for the level's solver.
std::vector<NpcScoreTarget> NpcScoreTargets(const NpcGroupDef& group);

}  // namespace marksman
