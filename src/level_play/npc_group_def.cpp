/*
 * Works out the ground an NPC group stands on, whether a shooting position keeps far enough from
 * such ground, and what points the group's NPCs can give. The functions keep no state:
 * NpcGroupPoints feeds YardOf, and a yard like the one it returns is what CheckShootingPosition
 * measures against.
 */
#include "level_play/npc_group_def.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace marksman {

namespace {

/// A yard made round a group's points leaves this much ground beyond them, metres.
constexpr float kYardMargin = 4.0f;

/// Distance from `p` to the yard's top rectangle.
float DistanceToYard(const NpcYardDef& yard, const glm::vec3& p) {
  // The yard's size.y is its extent along Z. Over the rectangle dx and dz are 0 and only height
  // counts. For a 10 x 10 m yard at the origin, (8, 0, 9) gives 3 and 4, so 5 m.
  const glm::vec2 half = yard.size * 0.5f;
  const float dx = std::max(0.0f, std::abs(p.x - yard.centre.x) - half.x);
  const float dz = std::max(0.0f, std::abs(p.z - yard.centre.z) - half.y);
  const float dy = p.y - yard.centre.y;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

std::string DescribePosition(const glm::vec3& v) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return text;
}

const char* NpcGroupKindName(NpcGroupKind kind) {
  switch (kind) {
    case NpcGroupKind::Patrol: return "npc_patrol";
    case NpcGroupKind::Guards: return "npc_guards";
    case NpcGroupKind::Fight: return "npc_fight";
  }
  // Reached only by a value outside the enum; having no default case lets compilers warn about a
  // new kind without a name.
  return "npc group";
}

std::vector<glm::vec3> NpcGroupPoints(const NpcGroupDef& group) {
  std::vector<glm::vec3> points = group.route;
  for (const NpcPost& p : group.posts) points.push_back(p.position);
  for (const NpcPost& p : group.hunters) points.push_back(p.position);
  return points;
}

NpcYardDef YardOf(const NpcGroupDef& group) {
  if (group.yard) return *group.yard;
  const std::vector<glm::vec3> points = NpcGroupPoints(group);
  // A group without points gets the default 10 x 10 m yard at the origin.
  if (points.empty()) return {};
  glm::vec3 low = points.front();
  glm::vec3 high = points.front();
  for (const glm::vec3& p : points) {
    low = glm::min(low, p);
    high = glm::max(high, p);
  }
  NpcYardDef yard;
  // Points (0, 0, 0) and (10, 2, 20) give centre (5, 0, 10) and size 18 x 28 m: the top lies at
  // the lowest point's height, and the margin is added on both sides.
  yard.centre = {(low.x + high.x) * 0.5f, low.y, (low.z + high.z) * 0.5f};
  yard.size = glm::vec2(high.x - low.x, high.z - low.z) + glm::vec2(2.0f * kYardMargin);
  return yard;
}

std::string CheckShootingPosition(const NpcYardDef& yard, const glm::vec3& shootingPosition) {
  const float reach = kNpcShootRange + kShootingPositionMargin;
  const float distance = DistanceToYard(yard, shootingPosition);
  // The reach is 15 + 1 = 16 m, and a distance of exactly 16 m is still refused.
  if (distance > reach) return {};
  char text[200];
  std::snprintf(text, sizeof text,
                "the shooting position %s is %.1f m from the NPCs' yard at %s (%.0f x %.0f m); it must be more "
                "than %.0f m away, out of their shooting range",
                DescribePosition(shootingPosition).c_str(), static_cast<double>(distance), DescribePosition(yard.centre).c_str(),
                static_cast<double>(yard.size.x), static_cast<double>(yard.size.y), static_cast<double>(reach));
  return text;
}

std::vector<NpcScoreTarget> NpcScoreTargets(const NpcGroupDef& group) {
  std::vector<NpcScoreTarget> targets;
  const int hits = std::max(1, group.hits);
  const int guards = group.kind == NpcGroupKind::Patrol ? std::max(1, group.count)
                                                        : static_cast<int>(group.posts.size());
  // Guards and patrols never come within shooting range of anyone but each other's
  // friends; only a fight's NPCs shoot NPCs.
  const bool fight = group.kind == NpcGroupKind::Fight;
  // With hits at 3, a patrolling NPC or guard group counts 3 sure hits, a fight's NPC 1, or 0 when
  // npcHitsCanDown is set.
  const int sure = !fight ? hits : (group.npcHitsCanDown ? 0 : 1);
  for (int i = 0; i < guards; ++i) targets.push_back({std::max(0, group.points), hits, sure});
  if (fight) {
    for (std::size_t i = 0; i < group.hunters.size(); ++i) {
      targets.push_back({std::max(0, group.hunterPoints), hits, sure});
    }
  }
  return targets;
}

}  // namespace marksman
