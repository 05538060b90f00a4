// The NPC agent: makes a scene object a non-player character. It walks the
// navigation mesh through its navigation agent, drives the animator of its
// model ("AnimState" 0 idle, 1 walk, 2 run, 3 attack, and the trigger
// "Attack"), plays footsteps and voice lines through two 3D sources, sees and
// hears the player and the other NPCs, belongs to a faction, and hands its
// behaviour to timed routines: standing watch, patrolling a route, attacking
// a target, shooting, turning, footsteps and the model's yaw (ai_routines.cpp).
//
// Beside it on the NPC's object: the kit's NpcWeapon (its gun) and
// HealthComponent (its hit points). The object named "NPC Manager" carries the
// roster of all NPCs. The player is found through the player camera: its
// playerObj is the player's body and its weaponObj holds the weapon inventory.
//
// Terms used below. Now is game time in seconds. The eye point E is the NPC's
// position raised by `eyeHeight`. The target point T is the target's position
// raised by `targetEyeHeight` along the target's own up. The lean point is the
// part of the player that moves when the player leans: the main camera, which
// the player camera shifts sideways by the mover's lean. The capsule height is
// that of the player mover's capsule.
//
// Facts about the player the kit keeps elsewhere: a weapon unit stamps its
// releaseTimer with the time of each shot, so that is the shot's start time; a
// unit with no shot sound (no source or no clip) fires silently; the roster
// keeps the time the player last let go of a carried object.
#pragma once

#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/anim/animator.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/fpkit/npc_agent.h"
#include "platform/physics/physics_types.h"

namespace marksman::platform {
class Collider;
class HealthComponent;
class NavAgent;
class NpcRoster;
class NpcSpawnPoint;
class NpcWeapon;
class PlayerMover;
class WaypointSet;
class WeaponUnit;
}  // namespace marksman::platform

namespace marksman {

class PlayerWeapons;

/// Layers the NPCs' sight ray can hit (`searchMask`), by what this game puts on them.
inline constexpr int kNpcWorldLayer = 0;        ///< the level's ground, props and scenery
inline constexpr int kNpcYardLayer = 10;        ///< the walkable ground the NPCs' navigation mesh is made from
inline constexpr int kNpcCoverLayer = 11;       ///< walls and crates put up for the NPCs to hide behind
inline constexpr int kNpcLayer = 13;            ///< the NPCs' own bodies
inline constexpr int kNpcSightScreenLayer = 20; ///< screens that stop the eye: hedges, hanging sheets
/// Value of `searchMask` after enable: layers 0, 10, 11, 13 and 20.
inline constexpr platform::LayerMask kNpcSearchMask = 1059841u;
static_assert(kNpcSearchMask == platform::LayerMaskOf({kNpcWorldLayer, kNpcYardLayer, kNpcCoverLayer, kNpcLayer,
                                                       kNpcSightScreenLayer}),
              "the sight mask is made of the layers named above");

class AI : public platform::NpcAgent {
 public:
  /// "AnimState" values of the model's animator.
  static constexpr int kAnimIdle = 0;
  static constexpr int kAnimWalk = 1;
  static constexpr int kAnimRun = 2;
  static constexpr int kAnimAttack = 3;
  /// Logged when the NPC cannot reach the navigation mesh.
  static constexpr std::string_view kNoNavmeshMessage =
      "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or reposition NPC closer to "
      "navmesh.";

  // ---------------------------------------------------------------- references
  /// Made by a spawn point, which starts it; otherwise the NPC starts itself on enable.
  bool spawned = false;
  /// The player's body and its transform (valid while playerObj is alive).
  platform::Ref<platform::GameObject> playerObj;
  platform::Transform* playerTransform = nullptr;
  /// The "NPC Manager" object.
  platform::Ref<platform::GameObject> NPCMgrObj;
  platform::Ref<platform::PlayerMover> PlayerMoverComponent;
  platform::Ref<platform::NpcWeapon> NpcWeaponComponent;
  platform::Ref<PlayerWeapons> PlayerWeaponsComponent;
  /// The player's weapon unit at the last hearing test.
  platform::Ref<platform::WeaponUnit> WeaponUnitComponent;
  platform::Ref<platform::HealthComponent> OwnHealthComponent;
  platform::Ref<platform::NpcRoster> NpcRosterComponent;
  /// The target's agent when the target is another NPC.
  platform::Ref<AI> TargetAIComponent;
  platform::Ref<platform::NavAgent> agent;
  /// Own colliders and those of all children.
  std::vector<platform::Ref<platform::Collider>> colliders;
  /// Collisions with the player's capsule are switched off.
  bool collisionState = false;
  /// The animator on `objectWithAnims`.
  platform::Ref<platform::Animator> AnimatorComponent;
  /// The visible model: a child of the NPC, or the NPC's own transform when none is set.
  platform::Transform* objectWithAnims = nullptr;
  platform::Transform* myTransform = nullptr;
  glm::vec3 upVec{0.0f, 1.0f, 0.0f};

  // ---------------------------------------------------------------- movement and animation
  /// Chance in [0, 1] that the NPC survives start.
  float randomSpawnChance = 1.0f;
  /// Navigation speeds, metres per second.
  float runSpeed = 6.0f;
  float walkSpeed = 1.0f;
  /// Speed chosen for the next travel.
  float speedAmt = 1.0f;
  /// When following started running.
  float lastRunTime = 0.0f;
  /// Model yaw offset in degrees while standing and while moving.
  float idleYaw = 0.0f;
  float movingYaw = 0.0f;
  float yawAmt = 0.0f;
  /// Arrival distance for waypoints, the post and following, metres.
  float pickNextDestDist = 2.5f;
  /// The post: the position taken on enable, replaced by orders and patrol ends.
  glm::vec3 startPosition{0.0f};
  bool animInit = false;
  bool animInitialized = false;
  /// A turn is running; a turn is to stop.
  bool turning = false;
  bool cancelRotate = false;

  // ---------------------------------------------------------------- faction and modes
  /// Faction: 1 is the player's side, hunters are 2.
  int factionNum = 1;
  /// The player has attacked this NPC (set when it is hurt).
  bool playerAttacked = false;
  /// When the NPC was last attacked; -16 on enable.
  float attackedTime = -16.0f;
  /// Hunt mode: always pursue the player.
  bool huntPlayer = false;
  /// Stop at the last waypoint instead of turning back.
  bool patrolOnce = false;
  /// Walk, not run, between waypoints.
  bool walkOnPatrol = true;
  /// The waypoint being approached.
  platform::Ref<platform::GameObject> curWayPoint;
  platform::Ref<platform::WaypointSet> waypointSet;
  /// 1-based number of the first waypoint.
  int firstWaypoint = 1;
  bool countBackwards = false;
  /// Guard the post even when a waypoint set is given.
  bool standWatch = false;
  bool followPlayer = false;
  /// The player may command this NPC.
  bool followOnUse = false;
  /// An ordered move is under way; it is run, not walked.
  bool orderedMove = false;
  float commandedTime = 0.0f;
  float talkedTime = 0.0f;

  // ---------------------------------------------------------------- voice and footsteps
  float vocalVol = 0.7f;
  platform::AudioClipPtr stayFx1;
  platform::AudioClipPtr stayFx2;
  platform::AudioClipPtr followFx1;
  platform::AudioClipPtr followFx2;
  platform::AudioClipPtr jokeFx;
  platform::AudioClipPtr jokeFx2;
  /// Rapid uses needed before a joke.
  int jokeActivate = 33;
  float jokePlaying = 0.0f;
  int jokeCount = 0;
  std::vector<platform::AudioClipPtr> tauntSnds;
  std::vector<platform::AudioClipPtr> alertSnds;
  /// A shot cuts the current voice line.
  bool cancelAttackTaunt = false;
  float lastTauntTime = 0.0f;
  /// Seconds between taunts at the least; chance of a taunt per attack pass; volumes 0..1.
  float tauntDelay = 2.0f;
  float tauntChance = 0.5f;
  float tauntVol = 0.7f;
  float alertVol = 0.7f;
  /// The alert call has been made in this engagement.
  bool alertTaunt = false;
  platform::Ref<platform::AudioSource> vocalFx;
  platform::Ref<platform::AudioSource> footstepsFx;
  std::vector<platform::AudioClipPtr> footSteps;
  float footStepVol = 0.5f;
  /// Seconds between footsteps walking and running.
  float walkStepTime = 1.0f;
  float runStepTime = 1.0f;
  /// Current footstep interval; -1 when standing.
  float stepInterval = 0.0f;
  /// Metres beyond which the voice and the footsteps are silent (linear roll-off).
  /// This game's NPCs are always more than 15 m from the player, so its levels widen it.
  float soundMaxDistance = 10.0f;

  // ---------------------------------------------------------------- ranges and timing
  /// Longest distance for shooting, metres.
  float shootRange = 15.0f;
  /// Base sight and engagement range, metres.
  float attackRange = 30.0f;
  /// Range in use: attackRange, or 6 x attackRange within 6 s of being attacked.
  float attackRangeAmt = 30.0f;
  /// Hearing range, metres.
  float listenRange = 30.0f;
  /// Used by the roster's target search.
  float sneakRangeMod = 0.4f;
  /// Largest angle in degrees for shooting.
  float shootAngle = 3.0f;
  /// Shortest extra pause after a shot, seconds.
  float shotDuration = 0.0f;
  /// Wind-up before a shot and base pause after it, seconds.
  float delayShootTime = 0.35f;
  /// Eye height above the NPC's position, metres.
  float eyeHeight = 0.4f;
  bool drawDebugGizmos = false;
  /// Busy with an attack until this time.
  float attackTime = -16.0f;
  bool attackFinished = true;
  /// When the NPC settled on the mesh.
  float spawnTime = 0.0f;
  /// Keep searching until this time.
  float timeout = 0.0f;

  // ---------------------------------------------------------------- perception
  /// Current target: the player's body, the lean point, or another NPC.
  platform::Ref<platform::GameObject> target;
  bool targetVisible = false;
  glm::vec3 targetPos{0.0f};
  float targetDistance = 0.0f;
  glm::vec3 targetDirection{0.0f};
  /// Hits of the last sight ray.
  std::vector<platform::RaycastHit> hits;
  bool sightBlocked = false;
  bool playerIsBehind = false;
  float targetEyeHeight = 0.0f;
  /// The target is the lean point.
  bool pursueTarget = false;
  glm::vec3 lastVisibleTargetPosition{0.0f};
  bool heardPlayer = false;
  bool heardTarget = false;
  bool damaged = false;
  platform::LayerMask searchMask = 0;
  /// The hit on the target from the last successful sight test.
  platform::RaycastHit attackHit;

  // ---------------------------------------------------------------- settings its own operations leave alone
  float animSpeed = 1.0f;
  bool recycleNpcObjOnDeath = false;
  float walkAnimSpeed = 1.0f;
  float runAnimSpeed = 1.0f;
  bool ignoreFriendlyFire = false;
  bool leadPlayer = false;
  bool playerFollow = false;
  platform::AudioClipPtr moveToFx1;
  platform::AudioClipPtr moveToFx2;
  float shootAnimSpeed = 1.0f;
  float randShotDelay = 0.75f;
  float targetRadius = 0.0f;
  bool followed = false;
  float lastDamageTime = 0.0f;
  platform::Ref<platform::GameObject> weaponObj;
  platform::Ref<platform::HealthComponent> TargetHealthComponent;
  platform::Ref<platform::NpcSpawnPoint> NpcSpawnPointComponent;
  platform::Ref<platform::Component> AnimationComponent;

  // ---------------------------------------------------------------- hooks
  void OnEnable() override;
  void OnStart() override;
  void OnDisable() override;
  void OnDebugDraw(platform::DebugDraw& draw) override;

  // ---------------------------------------------------------------- operations
  /// Settles on the mesh and hands over to hunting, patrolling or standing watch.
  platform::Routine SpawnNPC();
  /// The sight and hearing test; the routines call it every pass.
  void CanSeeTarget();
  /// Runs to the target's current position (not in hunt mode).
  void SearchTarget();
  /// Sets the destination to `position` at `speedAmt`; nothing while an attack runs.
  void TravelToPoint(const glm::vec3& position);
  /// Sets the walking animation and the footstep interval for `speed`.
  void SetSpeed(float speed);
  /// The waypoint after `currentWaypoint` (list index `curWaypointNumber`), back and forth along the route.
  platform::GameObject* PickNextWaypoint(platform::GameObject* currentWaypoint, int curWaypointNumber);
  /// Makes `animInit` true on its first call in the NPC's life and false on every later call.
  void InitializeAnim();
  /// The player uses the NPC: stay or follow, answered by voice, and a joke now and then.
  void CommandNPC();
  /// An order: `position` becomes the post, reached running when `runToPos`.
  void GoToPosition(const glm::vec3& position, bool runToPos);
  void ChangeFaction(int factionChange);

  // ---------------------------------------------------------------- routines (ai_routines.cpp)
  platform::Routine StandWatch();
  platform::Routine Patrol();
  platform::Routine AttackTarget();
  platform::Routine Shoot();
  /// Turns towards `position` for at most `turnTimer` seconds; when `attacking`, towards the target while it is seen.
  platform::Routine RotateTowards(glm::vec3 position, float rotationSpeed, float turnTimer, bool attacking);
  platform::Routine PlayFootSteps();
  platform::Routine UpdateModelYaw();

  // ---------------------------------------------------------------- the kit's view of this NPC
  int NpcFaction() const override { return factionNum; }
  bool NpcHostileToPlayer() const override { return factionNum != platform::kPlayerFaction || playerAttacked; }
  float NpcEyeHeight() const override { return eyeHeight; }
  float NpcSneakRangeMod() const override { return sneakRangeMod; }
  bool NpcFollowsPlayer() const override { return followPlayer; }
  void NpcTakeTarget(platform::GameObject& newTarget, platform::NpcAgent* targetAgent, float eyeHeightOfTarget,
                     const glm::vec3& lastSeen) override;
  void NpcHurt(const platform::NpcHurtReport& report) override;
  void NpcDown() override;
  void NpcGoToPosition(const glm::vec3& position, bool run) override { GoToPosition(position, run); }
  void NpcPrepareSpawn(const platform::NpcSpawnSettings& settings) override;
  void NpcBeginSpawn() override;

  /// The lean point's object (the main camera), when the player has one.
  platform::GameObject* leanObject() const { return leanObj_.get(); }
  /// Whether the NPC gave up on the navigation mesh at spawn.
  bool inactive() const { return noNavmesh_; }

 private:
  void FindPlayer();
  void PlayVoice(const platform::AudioClipPtr& clip, float volumeScale);
  void PlayRandomVoice(const std::vector<platform::AudioClipPtr>& clips, float volumeScale);
  void SetAnimState(int state);
  /// The height of T above the player's body: 0.25 x capsule height (0 without a capsule).
  float PlayerEyeHeight() const;
  float CapsuleHeight() const;
  bool TargetIsPlayer() const;
  bool TargetIsLean() const;
  bool TargetAIEnabled() const;
  /// T for the current target (its position when none).
  glm::vec3 TargetPoint() const;
  glm::vec3 EyePoint() const;
  float PlayerDropTime() const;
  // Pieces the routines share.
  void UpdateAttackRange();
  void SwitchOffPlayerCollisions();
  bool Engaged() const;
  void SearchRoster();
  void Chase();
  void Stop();
  /// Follows the player (StandWatch step 5, Patrol step 6).
  void FollowPlayerMove(bool initAnim);
  void StartNamed(std::string_view name, platform::Routine routine);

  platform::Ref<platform::GameObject> leanObj_;
  platform::Ref<platform::Collider> leanCol_;
  bool noNavmesh_ = false;
  bool down_ = false;
};

}  // namespace marksman
