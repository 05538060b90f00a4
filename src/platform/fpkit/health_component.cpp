#include "platform/fpkit/health_component.h"

#include <algorithm>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/fpkit/npc_agent.h"
#include "platform/fpkit/player_mover.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"

namespace marksman::platform {

bool HealthComponent::TakePlayerShot(const RaycastHit& hit) {
  if (dead_) return false;
  const std::uint64_t frame = Time::FrameCount();
  if (frame == lastPlayerHitFrame_) return false;
  lastPlayerHitFrame_ = frame;
  ++playerHits_;
  lastDamageTime_ = Time::Now();
  hitPoints = std::max(0.0f, hitPoints - std::max(0.0f, playerShotDamage));
  NpcAgent* agent = GetComponent<NpcAgent>();
  if (agent) {
    PlayerMover* mover = FindObjectOfType<PlayerMover>();
    NpcHurtReport report;
    report.attacker = mover ? &mover->gameObject() : nullptr;
    report.byPlayer = true;
    report.damage = playerShotDamage;
    agent->NpcHurt(report);
  }
  if (onPlayerHit) onPlayerHit(hit);
  if (hitPoints <= 0.0f) {
    Fall();
  } else {
    Stagger();
  }
  return true;
}

bool HealthComponent::TakeNpcHit(float damage, GameObject& attacker, NpcAgent* attackerAgent) {
  if (dead_) return false;
  lastDamageTime_ = Time::Now();
  const float floor = npcHitsCanDown ? 0.0f : std::min(hitPoints, 1.0f);
  hitPoints = std::max(floor, hitPoints - std::max(0.0f, damage));
  if (NpcAgent* agent = GetComponent<NpcAgent>()) {
    NpcHurtReport report;
    report.attacker = &attacker;
    report.attackerAgent = attackerAgent;
    report.damage = damage;
    agent->NpcHurt(report);
  }
  if (hitPoints <= 0.0f) {
    Fall();
  } else {
    Stagger();
  }
  return true;
}

void HealthComponent::Stagger() {
  for (Animator* a : gameObject().GetComponentsInChildren<Animator>(true)) {
    if (a->HasParameter("Hit")) a->SetTrigger("Hit");
  }
}

void HealthComponent::Fall() {
  dead_ = true;
  GameObject& self = gameObject();
  if (NpcAgent* agent = GetComponent<NpcAgent>()) agent->NpcDown();
  if (NavAgent* nav = GetComponent<NavAgent>()) nav->SetEnabled(false);
  // The fallen body neither takes shots nor blocks anyone's view.
  for (Collider* c : self.GetComponentsInChildren<Collider>(true)) c->SetEnabled(false);
  for (Animator* a : self.GetComponentsInChildren<Animator>(true)) {
    if (a->HasParameter("Dead")) a->SetBool("Dead", true);
  }
  Ref<GameObject> body(self);
  Schedule("Corpse", corpseSeconds, [body] {
    if (GameObject* o = body.get()) o->SetActive(false);
  });
}

void ReportNpcHit(const RaycastHit& hit) {
  if (!hit.collider) return;
  if (HealthComponent* health = hit.gameObject().GetComponentInParent<HealthComponent>()) {
    health->TakePlayerShot(hit);
  }
}

}  // namespace marksman::platform
