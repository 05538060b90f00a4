/*
 * Fires single traced shots for an NPC. Fire scatters the aim, takes the first hit that is not the
 * shooter, shows the tracer and passes the damage to the health component above the struck object.
 * OnFrame only hides the tracer again once its time is up.
 */
#include "platform/fpkit/npc_weapon.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/core/engine.h"
#include "platform/fpkit/health_component.h"
#include "platform/fpkit/npc_agent.h"
#include "platform/math/conventions.h"
#include "platform/math/random.h"
#include "platform/physics/physics_world.h"

namespace marksman::platform {

namespace {

// A direction within `degrees` of `forward` (unit), even over the cone's cross-section.
glm::vec3 Scatter(const glm::vec3& forward, float degrees) {
  // Written as a negation so that NaN also gives the unscattered direction.
  if (!(degrees > 0.0f)) return forward;
  Random& random = Random::Global();
  // Close to vertical, the cross product with up shrinks towards zero and cannot be normalized
  // reliably, so a fixed side vector takes over.
  const glm::vec3 side = std::abs(forward.y) < 0.99f ? glm::normalize(glm::cross(kUp, forward)) : kRight;
  const glm::vec3 up = glm::cross(forward, side);
  // The square root spreads shots evenly over the area instead of crowding the centre: at 4
  // degrees a random value of 0.25 gives 2 degrees off. Spread is capped at 10 degrees.
  const float off = glm::radians(std::min(degrees, 10.0f)) * std::sqrt(random.Value());
  const float around = glm::two_pi<float>() * random.Value();
  const glm::vec3 across = side * std::cos(around) + up * std::sin(around);
  return glm::normalize(forward * std::cos(off) + across * std::sin(off));
}

}  // namespace

void NpcWeapon::OnCreate() {
  if (audio) return;
  AudioSourceDef def;
  def.volume = 1.0f;
  def.spatialBlend = 1.0f;
  def.rolloff = AudioRolloffMode::Logarithmic;
  def.minDistance = 5.0f;
  def.maxDistance = 300.0f;
  def.dopplerLevel = 0.0f;
  audio = gameObject().AddComponent<AudioSource>(def);
}

const RaycastHit* NpcWeapon::Fire(const glm::vec3& from, const glm::vec3& aimPoint) {
  const glm::vec3 toAim = aimPoint - from;
  const float length = glm::length(toAim);
  // A zero-length or non-finite aim leaves before anything is counted, played or drawn.
  if (!(length > 1e-4f) || !std::isfinite(length)) return nullptr;
  const glm::vec3 direction = Scatter(toAim / length, inaccuracy);
  ++shotsFired_;
  lastFireTime_ = Time::Now();
  if (AudioSource* a = audio.get(); a && fireSound) a->PlayOneShot(fireSound, fireVolume);

  // The first hit that is not on the shooter itself stops the bullet.
  const Transform& self = transform();
  const RaycastHit* struck = nullptr;
  Physics::RaycastAll(from, direction, hits_, range, hitMask, TriggerQuery::Ignore);
  // Stopping at the first entry that passes relies on the hits being listed nearest first.
  for (const RaycastHit& h : hits_) {
    if (h.transform().IsChildOf(self)) continue;
    // The returned pointer refers to this member copy, so its contents last only until a later
    // shot strikes something.
    hit_ = h;
    struck = &hit_;
    break;
  }
  lastEnd_ = struck ? struck->point : from + direction * range;
  lastHit_ = struck ? Ref<GameObject>(struck->gameObject()) : Ref<GameObject>();
  ShowTracer(muzzle ? muzzle->transform().Position() : from, lastEnd_);
  if (!struck) return nullptr;

  if (HealthComponent* health = struck->gameObject().GetComponentInParent<HealthComponent>()) {
    health->TakeNpcHit(damage, gameObject(), GetComponent<NpcAgent>());
  }
  return struck;
}

void NpcWeapon::ShowTracer(const glm::vec3& from, const glm::vec3& to) {
  GameObject* streak = tracer.get();
  if (!streak) return;
  const glm::vec3 along = to - from;
  const float length = glm::length(along);
  if (!(length > 0.05f)) return;
  Transform& t = streak->transform();
  // The streak sits midway and is stretched along its z axis: for a 20 m shot it is centred at 10
  // m with z scale 20, which spans the path if the model is one unit long.
  t.SetPositionAndRotation(from + along * 0.5f, LookRotation(along / length, kUp));
  const glm::vec3 scale = t.LocalScale();
  t.SetLocalScale({scale.x, scale.y, length});
  streak->SetActive(true);
  tracerUntil_ = Time::Now() + tracerSeconds;
}

void NpcWeapon::OnFrame() {
  GameObject* streak = tracer.get();
  if (streak && streak->activeSelf() && Time::Now() >= tracerUntil_) streak->SetActive(false);
}

}  // namespace marksman::platform
