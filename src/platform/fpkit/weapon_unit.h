// One weapon of the player: its magazine and ammunition, its shot and the
// handling of what the shot hits, its reload, and the flags the weapon
// inventory and the camera read.
//
// Fire() performs one shot at once. A sniper-category weapon (WeaponCat 0)
// traces one ray from the centre of the view; any other category traces
// `pellets` rays spread over a cone of `spreadAngle`, so one shot can hit
// several targets. Each pellet is traced and handled before the next one is
// traced, so a target that a hit takes out of the world (a bottle that breaks)
// cannot be hit twice by one shot. Each traced hit handles its impact (a hit
// mark stuck to what was hit unless its tag is "NoHitMark", an impact effect,
// a push on a rigid body) and is then handed to `hitExtension`, the game's own
// addition to the per-hit routine. A weapon with a `projectileTemplate` fires
// copies of it (one per pellet) from the muzzle along the same directions
// instead of tracing.
//
// An emptied magazine reloads on its own once the shot's recovery is over
// (the timed routine "Reload"), from `ammo`; a weapon whose rounds to reload
// are fewer than its rounds per clip loads them a few at a time, like a
// shotgun's shells, and a shot stops such a reload.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/anim/animator.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/ref.h"
#include "platform/fpkit/fpkit_layers.h"
#include "platform/physics/physics_types.h"

namespace marksman::platform {

class PlayerStatus;
class SightsControl;

/// What became of a call to WeaponUnit::Fire.
enum class FireResult {
  Fired,  ///< a round left the magazine
  Empty,  ///< the magazine was empty: nothing was fired
};

class WeaponUnit : public Component {
 public:
  /// Most pellets one shot can trace.
  static constexpr int kMaxPellets = 32;
  /// Name of the reload routine (the inventory stops it by that name).
  static constexpr const char* kReloadRoutine = "Reload";

  // ----------------------------------------------------------------- the shot
  /// Category: 0 is the sniper category (one ray from the view centre); every
  /// other value fires a spread of pellets.
  int WeaponCat = 0;
  /// Rays (or projectiles) per shot of a non-sniper weapon, 1..kMaxPellets.
  int pellets = 1;
  /// Half-angle of the pellet cone, degrees, 0..30.
  float spreadAngle = 0.0f;
  /// Share of the pellets that fly in the core round the aim, 0..1 (rounded up
  /// to whole pellets). 0: every pellet scatters over the cone.
  float coreFraction = 0.0f;
  /// Half-angle of the core, degrees, 0..spreadAngle. Small enough that the
  /// core stays on a bottle (12 cm wide) at `range`: 0.07 keeps it within 5.5 cm at 45 m.
  float coreAngle = 0.0f;
  /// Longest shot, metres.
  float range = 1000.0f;
  /// Layers a shot can hit.
  LayerMask hitMask = kShotMask;
  /// Impulse pushed into a rigid body hit by the shot, newton-seconds per shot
  /// (shared between the pellets that hit).
  float hitForce = 3.0f;
  /// Seconds after a shot during which the firing flag stays up (the bolt or pump).
  float fireInterval = 0.8f;
  /// Recoil kick of the view per shot, degrees up (a little of it sideways);
  /// the view is back on the aim within the recoil's settle time. 0: none.
  float recoil = 0.0f;
  /// The turn the camera adds to the view object `viewKickObj` for the recoil
  /// now, written by the camera every frame. A shot from that view leaves
  /// along the aim without it, so a kick still settling never moves where the
  /// next shot goes.
  glm::quat viewKick{1.0f, 0.0f, 0.0f, 0.0f};
  Ref<GameObject> viewKickObj;
  /// The view whose centre the shot leaves from (the main camera); this object when empty.
  Ref<GameObject> viewObj;
  /// Where projectiles leave from and where the muzzle flash shows; the view when empty.
  Ref<GameObject> muzzleObj;
  /// Spawned at each hit, stuck to what was hit (unless its tag is "NoHitMark").
  /// Null uses a plain hit-mark object.
  std::shared_ptr<const Prefab> hitMarkTemplate;
  /// Seconds a hit mark stays, > 0.
  float hitMarkLifetime = 10.0f;
  /// Spawned at each hit (dust, splinters); none when null.
  std::shared_ptr<const Prefab> impactEffectTemplate;
  /// Seconds an impact effect stays, > 0.
  float impactEffectLifetime = 1.0f;
  /// When set, the weapon fires copies of this along the shot's directions instead of tracing.
  std::shared_ptr<const Prefab> projectileTemplate;
  /// Called for every traced hit after its impact is handled, with the hit.
  std::function<void(const RaycastHit& hit)> hitExtension;

  // ----------------------------------------------------------------- magazine
  /// Rounds in the magazine now (GameManager reads it before raising the scope).
  int bulletsLeft = 5;
  /// Rounds a full magazine holds, >= 1.
  int bulletsPerClip = 5;
  /// Rounds a reload step loads: equal to bulletsPerClip for a magazine swap,
  /// fewer for weapons loaded round by round.
  int bulletsToReload = 5;
  /// Rounds loaded so far by a round-by-round reload.
  int bulletsReloaded = 0;
  /// Spare rounds outside the magazine, 0..maxAmmo.
  int ammo = 60;
  int maxAmmo = 60;
  /// Seconds a magazine swap takes; seconds per step of a round-by-round reload.
  float reloadTime = 1.6f;
  float shellInsertTime = 0.45f;

  // ----------------------------------------------------------------- inventory flags
  bool haveWeapon = true;       ///< owned
  bool inCycle = true;          ///< reachable by next, previous and the number keys
  bool droppable = true;
  bool addsToTotalWeaps = true; ///< counts towards the inventory's total
  bool dropWillDupe = false;    ///< dropping would leave a copy behind as well
  int weaponNumber = 0;         ///< slot number, set by the inventory
  bool shooting = false;        ///< firing flag: up from a shot for fireInterval
  bool verticalWeapon = false;  ///< lowered further on a switch (held upright)
  bool sprintAnim = false;      ///< the sprint lowering has been played
  bool sprintState = false;     ///< the weapon is in its sprint pose
  bool offhandThrowActive = false;
  /// Aiming with this weapon in third person switches to first person.
  bool fpZoomInThirdPerson = false;
  /// Seconds after a switch before the weapon can aim.
  float readyTime = 0.5f;
  /// Game time at which the fire control was last released after a shot.
  float releaseTimer = -10.0f;
  /// Seconds a melee swing takes to land (0: this weapon has none).
  float meleeSwingDelay = 0.0f;
  /// Rotation the gun eases towards, Euler degrees (recoil, sprint tilt).
  glm::vec3 gunAnglesTarget{0.0f};
  /// Vertical field of view while zoomed, degrees.
  float zoomFov = 40.0f;

  // ----------------------------------------------------------------- linked objects
  Ref<GameObject> muzzleFlash;
  bool useLight = false;
  Ref<GameObject> lightConeMesh;
  Ref<GameObject> spot;
  Ref<GameObject> point;
  Ref<Animator> weaponAnimator;
  Ref<Animator> cameraAnimator;
  Ref<PlayerStatus> PlayerStatusComponent;
  Ref<SightsControl> sights;
  /// Plays the shot and the dry click of an empty magazine; silent when empty.
  Ref<AudioSource> audio;
  AudioClipPtr fireSound;
  AudioClipPtr emptySound;
  /// Copy thrown when the weapon is dropped; none when null.
  std::shared_ptr<const Prefab> weaponDropObj;

  /// Performs one shot now (see the top of this file). Returns Empty, changing
  /// nothing, when the magazine is empty.
  FireResult Fire();
  /// Gets the weapon ready after its slot was activated.
  void Initialize();
  /// Starts the "Reload" routine if the magazine is not full, ammunition is
  /// left and no reload runs. Returns whether one runs now.
  bool StartReload();
  Routine Reload();

  /// Seconds the recoil takes to reach its peak after a shot.
  static constexpr float kRecoilRise = 0.045f;
  /// Seconds from a shot until the recoil has settled: most of the fire
  /// interval, so the view is still again before the gun is ready.
  float RecoilSettleTime() const;
  /// Share of the full kick at `sinceShot` seconds after a shot, 0..1: up to 1
  /// over kRecoilRise, eased back to exactly 0 at `settle` seconds.
  static float RecoilShare(float sinceShot, float settle);
  /// The view's recoil at game time `now`, degrees: x pitch up, y yaw right.
  glm::vec2 RecoilKick(float now) const;
  /// Game time of the last shot, seconds (-10 before the first).
  float lastFireTime() const { return lastFireTime_; }
  /// Shots fired since the weapon was made.
  int shotCount() const { return shotCount_; }

  /// Traced hits of the last shot (tests, tools); a pellet that hit nothing adds none.
  int lastShotHits() const { return lastShotHits_; }
  /// Directions the last shot left along, unit vectors.
  const std::vector<glm::vec3>& lastShotDirections() const { return lastDirections_; }
  /// Directions of one shot from `forward` (unit) for this weapon; fills `out`.
  void ShotDirections(const glm::vec3& forward, std::vector<glm::vec3>& out) const;

  void OnStart() override;
  void OnFrame() override;
  void OnDisable() override;

 private:
  void HandleImpact(const RaycastHit& hit, const glm::vec3& direction, float force);
  void SpawnProjectiles(const glm::vec3& origin);
  void Trigger(const Ref<Animator>& animator, const char* trigger) const;

  float lastFireTime_ = -10.0f;
  float flashUntil_ = -10.0f;
  int lastShotHits_ = 0;
  int shotCount_ = 0;
  std::vector<glm::vec3> lastDirections_;
};

/// The plain hit mark: an object named "HitMark" tagged "NoHitMark", so that
/// later shots and camera probes pass over it.
const std::shared_ptr<const Prefab>& DefaultHitMark();

}  // namespace marksman::platform
