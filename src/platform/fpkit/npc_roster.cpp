/*
 * Keeps the list of NPCs and answers questions about them: who is the nearest enemy, who follows
 * the player, how many are enabled. Start-up finds the player and chains hit reporting into the
 * weapons. The first frame then does the one-time navigation work, and every frame watches for the
 * moment a carried object is let go.
 */
#include "platform/fpkit/npc_roster.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/core/engine.h"
#include "platform/fpkit/health_component.h"
#include "platform/fpkit/npc_agent.h"
#include "platform/fpkit/player_mover.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/nav/navigation_service.h"

namespace marksman::platform {

namespace {

std::string Vec(const glm::vec3& v) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return text;
}

std::string Metres(float m) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f m", static_cast<double>(m));
  return text;
}

// An NPC without a health component cannot be dead, so being active and enabled is enough for it
// to count as up.
bool IsUp(const NpcAgent& npc) {
  if (!npc.IsActiveAndEnabled()) return false;
  const HealthComponent* health = npc.GetComponent<HealthComponent>();
  return !health || !health->dead();
}

}  // namespace

void NpcRoster::Register(NpcAgent& npc) {
  for (const Ref<NpcAgent>& n : Npcs) {
    // A repeated call must not add a second entry, or MoveFollowingNpcs would order and count the
    // same NPC twice.
    if (n.get() == &npc) return;
  }
  Npcs.emplace_back(npc);
}

bool NpcRoster::FindClosestTarget(GameObject& npcObject, NpcAgent& npc, const glm::vec3& position, float range,
                                  int faction) {
  GameObject* best = nullptr;
  NpcAgent* bestAgent = nullptr;
  float bestEye = 0.0f;
  // Starting at `range` lets one variable serve as both the search limit and the nearest distance
  // so far. The comparisons are strict, so a target exactly at `range` is not found and the
  // earlier of two equally near NPCs wins.
  float bestDistance = range;
  for (const Ref<NpcAgent>& ref : Npcs) {
    NpcAgent* other = ref.get();
    if (!other || other == &npc || &other->gameObject() == &npcObject) continue;
    if (other->NpcFaction() == faction || !IsUp(*other)) continue;
    const float d = glm::distance(position, other->transform().Position());
    if (d >= bestDistance) continue;
    best = &other->gameObject();
    bestAgent = other;
    bestEye = other->NpcEyeHeight();
    bestDistance = d;
  }
  PlayerMover* mover = playerMover.get();
  if (mover && npc.NpcHostileToPlayer() && mover->gameObject().activeInHierarchy()) {
    const bool sneaking = mover->crouched || mover->prone;
    const float reach = sneaking ? range * std::clamp(npc.NpcSneakRangeMod(), 0.0f, 1.0f) : range;
    const float d = glm::distance(position, mover->transform().Position());
    // The player must be inside the reach and also nearer than the best NPC. With range 40 and
    // sneak factor 0.5 a crouching player is noticed within 20 m, but an enemy NPC at 12 m lowers
    // that limit to 12.
    if (d < std::min(reach, bestDistance)) {
      best = &mover->gameObject();
      bestAgent = nullptr;
      const CapsuleCollider* capsule = mover->capsule.get();
      // The aim point lies a quarter of the capsule's height above the player's position: 0.45 m
      // for a height of 1.8.
      bestEye = capsule ? 0.25f * capsule->height() : 0.0f;
    }
  }
  if (!best) return false;
  const Transform& t = best->transform();
  npc.NpcTakeTarget(*best, bestAgent, bestEye, t.Position() + t.Up() * bestEye);
  return true;
}

int NpcRoster::MoveFollowingNpcs(const glm::vec3& position) {
  int ordered = 0;
  for (const Ref<NpcAgent>& ref : Npcs) {
    NpcAgent* npc = ref.get();
    if (!npc || !IsUp(*npc) || !npc->NpcFollowsPlayer()) continue;
    npc->NpcGoToPosition(position, true);
    ++ordered;
  }
  return ordered;
}

int NpcRoster::LiveCount() const {
  int n = 0;
  for (const Ref<NpcAgent>& ref : Npcs) n += (ref && ref->IsActiveAndEnabled()) ? 1 : 0;
  return n;
}

void NpcRoster::OnStart() {
  if (!playerMover) playerMover = FindObjectOfType<PlayerMover>(true);
  // Taken from the present state, so an object already carried at the start and released before
  // the first frame still registers as a drop.
  if (PlayerMover* mover = playerMover.get()) wasHolding_ = mover->holdingObject;
  HookPlayerWeapons();
}

void NpcRoster::HookPlayerWeapons() {
  Engine& engine = Engine::Current();
  for (WeaponUnit* unit : engine.FindObjectsOfType<WeaponUnit>(true)) {
    // A weapon that is already hooked is skipped; wrapping its callback again would report each
    // hit twice.
    if (std::any_of(hooked_.begin(), hooked_.end(), [unit](const Ref<WeaponUnit>& h) { return h.get() == unit; })) {
      continue;
    }
    hooked_.emplace_back(*unit);
    // The capture takes over the callback the weapon already had before the new one is assigned,
    // so the old one still runs, and runs first.
    unit->hitExtension = [previous = std::move(unit->hitExtension)](const RaycastHit& hit) {
      if (previous) previous(hit);
      ReportNpcHit(hit);
    };
  }
}

void NpcRoster::OnFrame() {
  if (PlayerMover* mover = playerMover.get()) {
    // Only the change from holding to not holding sets the time; later frames with empty hands
    // leave it alone.
    if (wasHolding_ && !mover->holdingObject) playerDropTime = Time::Now();
    wasHolding_ = mover->holdingObject;
  }
  if (!checked_) CheckPlayerOutOfReach();
}

void NpcRoster::CheckPlayerOutOfReach() {
  // Set before the early returns, so the build and the check are tried once even when there is no
  // navigation service.
  checked_ = true;
  PlayerMover* mover = playerMover.get();
  NavigationService* nav = Engine::Current().GetService<NavigationService>();
  if (!nav) return;
  if (rebuildNavMesh) {
    // The scene's own build ran before the level's yards were active; this one is the mesh NPCs walk on.
    const NavBuildStatus status = nav->Build();
    if (status == NavBuildStatus::Failed) LogError("NPC Manager: the navigation mesh did not build");
    if (status == NavBuildStatus::Built) {
      Log("NPC Manager: navigation mesh of " + std::to_string(nav->polygonCount()) + " polygons");
    }
  }
  if (!mover || !nav->hasMesh()) return;
  const glm::vec3 at = mover->transform().Position();
  // Finding a point is the bad case here. At the default 15, walkable ground 12 m away yields a
  // point and logs the error, while ground 20 m away yields none and the check ends silently.
  const auto nearest = nav->SamplePosition(at, shootRangeCheck);
  playerWithinReach_ = nearest.has_value();
  if (!playerWithinReach_) return;
  LogError("NPC Manager: the player stands at " + Vec(at) + ", " + Metres(glm::distance(*nearest, at)) +
           " from walkable ground at " + Vec(*nearest) + ", within an NPC's shooting range of " +
           Metres(shootRangeCheck) + ": NPCs could shoot the player; move the shooting position or the NPCs' ground");
}

}  // namespace marksman::platform
