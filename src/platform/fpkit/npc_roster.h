// The registry of a level's NPCs, on the object named "NPC Manager". Each NPC
// adds itself on start. The roster finds an NPC's closest enemy, moves the
// NPCs that follow the player, and keeps two facts about the player that the
// NPCs' hearing needs: when the player last let go of a carried object, and
// that the player's shots reach the NPCs they hit.
//
// On its start the roster adds ReportNpcHit to every weapon of the player, so
// the player's hits on NPCs reach their health components whatever the weapons
// already report. On its first frame it builds the navigation mesh again (the
// level's NPCs and their ground are switched on as the level starts, after the
// scene's own build of the mesh), then checks that the player stands out of
// every NPC's shooting range of it, and logs an error if not.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace marksman::platform {

class NpcAgent;
class PlayerMover;
class WeaponUnit;

class NpcRoster : public Component {
 public:
  /// Name of the object that carries the roster; the NPCs look it up by this name.
  static constexpr const char* kObjectName = "NPC Manager";

  /// Every NPC that has started in this scene. Entries of NPCs that are gone stay
  /// (as dead references) and are skipped.
  std::vector<Ref<NpcAgent>> Npcs;
  /// The player's mover; found on start when empty.
  Ref<PlayerMover> playerMover;
  /// Game time at which the player last let go of a carried object, seconds; -16 before any.
  float playerDropTime = -16.0f;
  /// Largest shooting range of the level's NPCs, metres: the player must stand
  /// farther than this from every walkable point.
  float shootRangeCheck = 15.0f;
  /// Whether the first frame builds the navigation mesh again.
  bool rebuildNavMesh = true;

  /// Adds `npc` to the list (once).
  void Register(NpcAgent& npc);
  /// Looks for the enemy nearest to `position` within `range` metres: an NPC of
  /// another faction that is up, or the player when `npc` is hostile to it (within
  /// range x the NPC's sneak factor while the player crouches or lies prone). When
  /// found, `npc` is told its new target. Returns whether one was found.
  /// `npcObject` is the searching NPC's object (it is never its own target).
  bool FindClosestTarget(GameObject& npcObject, NpcAgent& npc, const glm::vec3& position, float range,
                         int faction);
  /// Orders every NPC that follows the player to run to `position`. Returns how many were ordered.
  int MoveFollowingNpcs(const glm::vec3& position);
  /// NPCs in the list that still exist and are enabled.
  int LiveCount() const;
  /// Whether the start-up check found the player within reach of the mesh.
  bool playerWithinReach() const { return playerWithinReach_; }

  void OnStart() override;
  void OnFrame() override;

 private:
  void HookPlayerWeapons();
  void CheckPlayerOutOfReach();

  bool wasHolding_ = false;
  bool checked_ = false;
  bool playerWithinReach_ = false;
  std::vector<Ref<WeaponUnit>> hooked_;
};

}  // namespace marksman::platform
