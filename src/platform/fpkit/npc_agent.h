// What the kit's NPC pieces (the roster, the health component, the NPC weapon
// and the spawn point) know of an NPC's agent. The game's agent derives from
// NpcAgent and answers these calls with its own fields; the kit never sees the
// game's class, so the engine layer keeps depending on nothing above it.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace marksman::platform {

class WaypointSet;

/// The faction of the player's side. NPCs of different factions are enemies;
/// NPCs of this faction leave the player alone until the player attacks them.
inline constexpr int kPlayerFaction = 1;

/// Who hurt an NPC, as the health component tells its agent.
struct NpcHurtReport {
  /// The attacker's object: the player's body or another NPC's object.
  GameObject* attacker = nullptr;
  /// The attacking NPC's agent; null when the player attacked.
  class NpcAgent* attackerAgent = nullptr;
  bool byPlayer = false;
  /// Hit points taken, >= 0.
  float damage = 0.0f;
};

/// What a spawn point hands to the NPC it makes, before the NPC starts.
struct NpcSpawnSettings {
  bool huntPlayer = false;
  /// Route to patrol; none stands watch where the NPC was made.
  Ref<WaypointSet> waypointSet;
  /// 1-based number of the first waypoint.
  int firstWaypoint = 1;
  bool patrolOnce = false;
  bool walkOnPatrol = true;
};

class NpcAgent : public Component {
 public:
  // ---------------------------------------------------------------- read by the kit
  /// The NPC's faction (kPlayerFaction is the player's side).
  virtual int NpcFaction() const = 0;
  /// Whether the NPC treats the player as an enemy now.
  virtual bool NpcHostileToPlayer() const = 0;
  /// Height above the NPC's position that others aim at and look from, metres.
  virtual float NpcEyeHeight() const = 0;
  /// Factor (0..1) on the range at which a crouching or prone player is noticed.
  virtual float NpcSneakRangeMod() const = 0;
  /// Whether the NPC is following the player (the roster moves such NPCs).
  virtual bool NpcFollowsPlayer() const = 0;

  // ---------------------------------------------------------------- told by the kit
  /// The roster's search found `target` (with `targetAgent` when it is an NPC);
  /// `eyeHeight` is the height of its aim point, `lastSeen` that point now.
  virtual void NpcTakeTarget(GameObject& target, NpcAgent* targetAgent, float eyeHeight,
                             const glm::vec3& lastSeen) = 0;
  /// The health component took damage.
  virtual void NpcHurt(const NpcHurtReport& report) = 0;
  /// The health component's hit points ran out: the NPC stops for good.
  virtual void NpcDown() = 0;
  /// An order to move to `position` (running when `run`).
  virtual void NpcGoToPosition(const glm::vec3& position, bool run) = 0;
  /// A spawn point made this NPC: takes the settings before the NPC is enabled.
  virtual void NpcPrepareSpawn(const NpcSpawnSettings& settings) = 0;
  /// A spawn point made this NPC: starts its behaviour.
  virtual void NpcBeginSpawn() = 0;
};

}  // namespace marksman::platform
