// Hit points of an NPC. Shots of the player and of other NPCs land here: the
// NPC's agent is told who hurt it (so it turns on the attacker), the player's
// shots are handed on to `onPlayerHit` (the game books the NPC's points
// there), a hit it stands up to sets its animator's trigger "Hit" (a
// stagger) if it has one, and when the hit points run out the NPC goes down: its agent stops
// for good, its colliders stop taking shots, its animator gets the bool "Dead"
// if it has one, and after `corpseSeconds` the object is switched off.
//
// All the pellets of one shotgun blast land in the same frame: the player's
// hits on one NPC count once per frame, so a blast is one hit, like a rifle
// bullet, and books the NPC's points once.
#pragma once

#include <functional>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/physics/physics_types.h"

namespace marksman::platform {

class NpcAgent;

class HealthComponent : public Component {
 public:
  /// Hit points now, 0..maxHitPoints; at 0 the NPC is down.
  float hitPoints = 100.0f;
  float maxHitPoints = 100.0f;
  /// Hit points one of the player's shots takes, > 0. Usually 50: two shots down a default NPC.
  float playerShotDamage = 50.0f;
  /// Whether other NPCs' shots may take the last hit point. When false an NPC
  /// hurt by NPCs stays up with at least 1 hit point, for the player to finish.
  bool npcHitsCanDown = true;
  /// Seconds the fallen NPC stays before its object is switched off, >= 0.
  float corpseSeconds = 3.0f;
  /// Called for every counted hit of the player, before a fall it causes.
  std::function<void(const RaycastHit& hit)> onPlayerHit;

  bool dead() const { return dead_; }
  /// Game time of the last damage taken, seconds; -16 before any.
  float lastDamageTime() const { return lastDamageTime_; }
  /// Counted hits of the player so far.
  int playerHits() const { return playerHits_; }

  /// A shot of the player reached one of this NPC's colliders. Returns whether it
  /// counted (not down already, and the first of the player's hits in this frame).
  bool TakePlayerShot(const RaycastHit& hit);
  /// `damage` (>= 0) from `attacker`, an NPC's object with its agent `attackerAgent`.
  /// Returns whether it counted (not down already).
  bool TakeNpcHit(float damage, GameObject& attacker, NpcAgent* attackerAgent);

 private:
  void Stagger();
  void Fall();

  bool dead_ = false;
  float lastDamageTime_ = -16.0f;
  int playerHits_ = 0;
  std::uint64_t lastPlayerHitFrame_ = ~0ull;
};

/// The player's weapons hand every traced hit here as well: a hit on an NPC's
/// collider (or a child of the NPC) reaches its health component.
void ReportNpcHit(const RaycastHit& hit);

}  // namespace marksman::platform
