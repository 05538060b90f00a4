/*
 * Runs a weapon's cycle of shot, recovery and reload. Fire() takes a round, asks ShotDirections()
 * for the pellet directions and either spawns projectiles or traces each ray into HandleImpact().
 * It raises the shooting flag, which OnFrame() lowers once fireInterval is over, starting a reload
 * if the magazine is empty. Reload() is a timed routine, so a shot or a switch can end it halfway,
 * and whoever stops it must also clear the reloading flag of the sights. The recoil functions only
 * compute the kick from the last shot's time and count; the camera applies it.
 */
#include "platform/fpkit/weapon_unit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <glm/gtc/constants.hpp>

#include "platform/fpkit/player_status.h"
#include "platform/fpkit/sights_control.h"
#include "platform/math/random.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_shapes.h"

namespace marksman::platform {

// The prefab, mesh and material are built on the first call and shared by every mark after that.
const std::shared_ptr<const Prefab>& DefaultHitMark() {
  static const std::shared_ptr<const Prefab> mark = std::make_shared<const Prefab>(Prefab{"HitMark", [](GameObject& root) {
    root.SetTag("NoHitMark");
    // A dark scorch a few centimetres across, lying flat on the surface.
    static const std::shared_ptr<Mesh> mesh = MakeBox({0.035f, 0.035f, 0.002f});
    static const std::shared_ptr<Material> material = [] {
      auto m = MakeMaterial({0.06f, 0.05f, 0.04f, 1.0f}, "Hit mark");
      m->unlit = true;
      return m;
    }();
    AddMeshRenderer(root, mesh, material);
  }});
  return mark;
}

void WeaponUnit::Trigger(const Ref<Animator>& animator, const char* trigger) const {
  // Only weapons whose animator knows the trigger react; others stay quiet
  // instead of filling the log.
  if (Animator* a = animator.get(); a && a->HasParameter(trigger)) a->SetTrigger(trigger);
}

// Builds two axes square to the aim and tilts each pellet away from it by a random angle, in a
// random direction around it. The first inCore pellets use the narrow core angle, the rest the
// whole cone. forward must not be zero, since it is normalized.
void WeaponUnit::ShotDirections(const glm::vec3& forward, std::vector<glm::vec3>& out) const {
  out.clear();
  const glm::vec3 f = glm::normalize(forward);
  const int count = WeaponCat == 0 ? 1 : std::clamp(pellets, 1, kMaxPellets);
  const float cone = glm::radians(std::clamp(spreadAngle, 0.0f, 30.0f));
  if (WeaponCat == 0 || cone <= 0.0f) {
    out.assign(static_cast<std::size_t>(count), f);
    return;
  }
  glm::vec3 right = glm::cross(kUp, f);
  // An aim straight up or down is parallel to kUp and gives a cross product of about zero, which
  // cannot be normalized.
  if (glm::dot(right, right) < 1e-8f) right = glm::cross(kForward, f);
  right = glm::normalize(right);
  const glm::vec3 up = glm::cross(f, right);
  const float core = std::min(glm::radians(std::clamp(coreAngle, 0.0f, 30.0f)), cone);
  // The small subtraction keeps a product that rounding left a hair above a whole number from
  // gaining a pellet. 10 pellets at a fraction of 0.25 give 2.5, so 3 fly in the core.
  const int inCore = static_cast<int>(std::ceil(static_cast<float>(count) * std::clamp(coreFraction, 0.0f, 1.0f) - 1e-4f));
  Random& random = Random::Global();
  for (int i = 0; i < count; ++i) {
    // Even over the cross-section of the core or the cone: the square root
    // keeps the centre from crowding.
    const float off = (i < inCore ? core : cone) * std::sqrt(random.Value());
    const float around = glm::two_pi<float>() * random.Value();
    const glm::vec3 side = right * std::cos(around) + up * std::sin(around);
    out.push_back(glm::normalize(f * std::cos(off) + side * std::sin(off)));
  }
}

// Does not look at the shooting flag or fireInterval, so the caller paces the shots.
FireResult WeaponUnit::Fire() {
  if (bulletsLeft <= 0) {
    if (AudioSource* a = audio.get(); a && emptySound) a->PlayOneShot(emptySound);
    return FireResult::Empty;
  }
  // A shot cuts a round-by-round reload short.
  if (IsRoutineRunning(kReloadRoutine)) {
    StopRoutine(kReloadRoutine);
    // Reload() lowers this flag in its last step, which a stopped routine does not reach.
    if (sights) sights->reloading = false;
  }
  --bulletsLeft;
  const float now = Time::Now();
  shooting = true;
  lastFireTime_ = now;
  ++shotCount_;
  releaseTimer = now;
  Trigger(weaponAnimator, "Fire");
  if (AudioSource* a = audio.get(); a && fireSound) a->PlayOneShot(fireSound);
  if (GameObject* flash = muzzleFlash.get()) {
    flash->SetActive(true);
    flashUntil_ = now + 0.05f;
  }

  const Transform& view = viewObj ? viewObj->transform() : transform();
  const glm::vec3 origin = view.Position();
  // Along the aim: the recoil the camera adds on top of it is taken off.
  const bool kicked = viewKickObj && viewKickObj.get() == &view.gameObject();
  // The view's rotation is the aim times the kick, so multiplying by the inverse kick on the right
  // leaves the aim alone.
  const glm::vec3 aim = kicked ? view.Rotation() * glm::inverse(viewKick) * kForward : view.Forward();
  ShotDirections(aim, lastDirections_);
  lastShotHits_ = 0;
  if (projectileTemplate) {
    // Projectiles skip the tracing below, so lastShotHits_ stays 0 and neither HandleImpact() nor
    // hitExtension runs for them.
    SpawnProjectiles(muzzleObj ? muzzleObj->transform().Position() : origin);
    return FireResult::Fired;
  }
  PhysicsWorld* world = Engine::Current().GetService<PhysicsWorld>();
  if (!world) return FireResult::Fired;
  // Split over all pellets, including those that miss: a force of 3 with 10 pellets pushes 0.3 per
  // hit. ShotDirections() gives at least one direction, so the divisor is not 0.
  const float force = hitForce / static_cast<float>(lastDirections_.size());
  for (const glm::vec3& direction : lastDirections_) {
    // Traced one at a time: what the previous pellet broke is out of the world already.
    auto hit = world->Raycast(origin, direction, range, hitMask, TriggerQuery::Ignore);
    if (!hit) continue;
    ++lastShotHits_;
    HandleImpact(*hit, direction, force);
  }
  return FireResult::Fired;
}

// The default interval of 0.8 s settles in 0.64 s. The lower bound of three rise times keeps
// settle above kRecoilRise, which RecoilShare() needs for its division.
float WeaponUnit::RecoilSettleTime() const { return std::clamp(fireInterval * 0.8f, kRecoilRise * 3.0f, 0.9f); }

float WeaponUnit::RecoilShare(float sinceShot, float settle) {
  if (sinceShot <= 0.0f || sinceShot >= settle) return 0.0f;
  if (sinceShot < kRecoilRise) {
    // A sharp rise that slows into the peak.
    const float u = sinceShot / kRecoilRise;
    // Halfway through the rise u is 0.5 and the share is already 0.75.
    return u * (2.0f - u);
  }
  // Eased back down, arriving without a jolt.
  const float u = (sinceShot - kRecoilRise) / (settle - kRecoilRise);
  // Starts at 1, where the rise ended, passes 0.5 halfway and reaches 0 at settle, with a slope of
  // zero at both ends.
  return 1.0f - u * u * (3.0f - 2.0f * u);
}

glm::vec2 WeaponUnit::RecoilKick(float now) const {
  if (recoil <= 0.0f) return glm::vec2(0.0f);
  const float share = RecoilShare(now - lastFireTime_, RecoilSettleTime());
  if (share <= 0.0f) return glm::vec2(0.0f);
  // A little sideways, left or right by the shot, the same every run.
  const std::uint32_t h = static_cast<std::uint32_t>(shotCount_) * 2654435761u;
  // Maps the upper 16 bits of the product onto -1..1; the yaw below is then at most a fifth of the
  // pitch.
  const float side = static_cast<float>((h >> 16) & 0xFFFFu) / 65535.0f * 2.0f - 1.0f;
  return glm::vec2(recoil, recoil * 0.2f * side) * share;
}

void WeaponUnit::HandleImpact(const RaycastHit& hit, const glm::vec3& direction, float force) {
  Engine& engine = Engine::Current();
  GameObject& struck = hit.gameObject();
  if (!struck.CompareTag("NoHitMark")) {
    const Prefab& mark = hitMarkTemplate ? *hitMarkTemplate : *DefaultHitMark();
    // Just off the surface, facing out of it, riding along with what was hit.
    GameObject& m = engine.Instantiate(mark, hit.point + hit.normal * 0.002f, LookRotation(hit.normal),
                                       &struck.transform());
    engine.Destroy(m, hitMarkLifetime);
  }
  if (impactEffectTemplate) {
    GameObject& fx = engine.Instantiate(*impactEffectTemplate, hit.point, LookRotation(hit.normal));
    engine.Destroy(fx, impactEffectLifetime);
  }
  if (RigidBody* body = hit.rigidbody(); body && force > 0.0f) {
    body->AddForceAtPosition(direction * force, hit.point, ForceMode::Impulse);
  }
  // Comes last because the callback may take the struck object out of the world, and the steps
  // above still use it.
  if (hitExtension) hitExtension(hit);
}

void WeaponUnit::SpawnProjectiles(const glm::vec3& origin) {
  Engine& engine = Engine::Current();
  for (const glm::vec3& direction : lastDirections_) {
    engine.Instantiate(*projectileTemplate, origin, LookRotation(direction));
  }
}

bool WeaponUnit::StartReload() {
  if (IsRoutineRunning(kReloadRoutine)) return true;
  if (bulletsLeft >= bulletsPerClip || ammo <= 0) return false;
  if (!IsActiveAndEnabled()) return false;
  StartRoutine(kReloadRoutine, Reload());
  return IsRoutineRunning(kReloadRoutine);
}

Routine WeaponUnit::Reload() {
  if (sights) sights->reloading = true;
  Trigger(weaponAnimator, "Reload");
  // A swap moves its rounds only after the whole wait, so stopping it early loads nothing and
  // costs no ammunition.
  if (bulletsToReload >= bulletsPerClip) {
    co_await WaitSeconds{reloadTime};
    // With 2 of 5 rounds left and 60 spare, 3 are taken: the magazine holds 5 and 57 remain. With
    // only 1 spare, 1 is taken.
    const int take = std::min(ammo, bulletsPerClip - bulletsLeft);
    bulletsLeft += take;
    ammo -= take;
  } else {
    bulletsReloaded = 0;
    // A step of 0 would never fill the magazine, and the loop below would not end.
    const int step = std::max(1, bulletsToReload);
    while (bulletsLeft < bulletsPerClip && ammo > 0) {
      co_await WaitSeconds{shellInsertTime};
      // Each step is booked as it lands, so a stopped reload keeps what it has loaded. A step of 2
      // fills an empty magazine of 5 as 2, 2 and 1.
      const int take = std::min({step, ammo, bulletsPerClip - bulletsLeft});
      bulletsLeft += take;
      ammo -= take;
      bulletsReloaded += take;
    }
  }
  Trigger(weaponAnimator, "Neutral");
  if (sights) sights->reloading = false;
}

void WeaponUnit::Initialize() {
  shooting = false;
  bulletsReloaded = 0;
  sprintAnim = false;
  if (GameObject* flash = muzzleFlash.get()) flash->SetActive(false);
  if (cameraAnimator) cameraAnimator->SetSpeed(1.0f);
  // OnFrame() starts a reload only after a shot, so a weapon drawn with an empty magazine has to
  // start its own here.
  if (bulletsLeft <= 0) StartReload();
}

void WeaponUnit::OnStart() {
  lastDirections_.reserve(kMaxPellets);
  if (GameObject* flash = muzzleFlash.get()) flash->SetActive(false);
}

void WeaponUnit::OnFrame() {
  const float now = Time::Now();
  if (GameObject* flash = muzzleFlash.get(); flash && flash->activeSelf() && now >= flashUntil_) {
    flash->SetActive(false);
  }
  // Passes once per shot, on the first frame after the recovery. If StartReload() finds no spare
  // rounds then, OnFrame() does not ask again until another shot.
  if (!shooting || now < lastFireTime_ + fireInterval) return;
  shooting = false;
  if (bulletsLeft <= 0) StartReload();
}

void WeaponUnit::OnDisable() {
  // Put away mid-shot: the weapon comes back ready.
  shooting = false;
  // The sights may already serve another weapon, whose reloading flag must be left alone.
  if (sights && sights->weaponUnit.get() == this) sights->reloading = false;
}

}  // namespace marksman::platform
