// The NPC's behaviour: three loops (standing watch, patrolling, attacking),
// the shot, the turn towards a point, and two background loops (footsteps and
// the model's yaw). Each loop pass reads the NPC's perception (CanSeeTarget)
// and moves it with the movement operations of ai.cpp.
//
// Standing watch and attacking pass every frame from the NPC's first
// InitializeAnim until its second, and every 0.3 s otherwise; patrolling
// always waits 0.3 s. No movement is chosen for 2 s after each shot.
#include <algorithm>
#include <cstring>

#include "first_person/ai.h"
#include "platform/fpkit/npc_roster.h"
#include "platform/fpkit/npc_weapon.h"
#include "platform/fpkit/player_mover.h"
#include "platform/fpkit/waypoint_set.h"
#include "platform/math/conventions.h"
#include "platform/math/interpolate.h"
#include "platform/math/random.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace marksman {

using namespace platform;

namespace {

/// Seconds between the passes of the loops when they do not pass every frame.
constexpr float kPassWait = 0.3f;
/// Seconds an attack or a shot keeps the NPC alert and searching.
constexpr float kSearchSeconds = 6.0f;

}  // namespace

// ---------------------------------------------------------------- pieces the loops share

void AI::UpdateAttackRange() {
  // With an attack at 100 s and attackRange 30, the range is 180 until 106 s, then 30 again. Both
  // watch loops refresh it before searching the roster, while AttackTarget uses it as it stands.
  attackRangeAmt = Time::Now() < attackedTime + kSearchSeconds ? attackRange * 6.0f : attackRange;
}

void AI::SwitchOffPlayerCollisions() {
  // Returning here or for a missing capsule leaves collisionState false, so the next pass tries
  // again. Once it is true, later passes cost only this test.
  if (collisionState || !playerObj || !playerObj->activeInHierarchy()) return;
  PlayerMover* mover = PlayerMoverComponent.get();
  CapsuleCollider* capsule = mover ? mover->capsule.get() : nullptr;
  if (!capsule) return;
  if (capsule->inWorld()) {
    for (const Ref<Collider>& ref : colliders) {
      if (Collider* c = ref.get(); c && c->inWorld()) Physics::IgnoreCollision(*c, *capsule);
    }
  }
  collisionState = true;
}

// Sight counts only together with a target, but hearing is enough by itself. When something was
// heard and no target is set, AttackTarget clears the hearing flags and returns at once.
bool AI::Engaged() const { return (target && targetVisible) || heardPlayer || heardTarget; }

void AI::SearchRoster() {
  if (NpcRoster* roster = NpcRosterComponent.get()) {
    roster->FindClosestTarget(gameObject(), *this, myTransform->Position(), attackRangeAmt, factionNum);
  }
}

void AI::Chase() {
  InitializeAnim();
  // The speed is chosen before the move because travel takes it from speedAmt.
  speedAmt = runSpeed;
  SearchTarget();
}

void AI::Stop() {
  speedAmt = 0.0f;
  if (NavAgent* nav = agent.get()) nav->SetStopped(true);
  SetSpeed(0.0f);
  // Two tests protect the attack animation: attackFinished is false during the shot itself, and
  // attackTime lies 2 s after the gun fires. Without them, standing still would switch the
  // animator to idle in mid-attack.
  if (attackFinished && attackTime < Time::Now()) SetAnimState(kAnimIdle);
}

// Distance bands decide the pace. With pickNextDestDist at 2.5, the NPC stops within 2.5 m, runs
// beyond 5 m, and in between walks only once 2 s have passed since it last ran. Until then
// speedAmt keeps its value, so the pace does not flicker around 5 m.
void AI::FollowPlayerMove(bool initAnim) {
  if (!playerObj || !playerTransform) {
    Stop();
    return;
  }
  const float now = Time::Now();
  const glm::vec3 player = playerTransform->Position();
  const float d = glm::distance(myTransform->Position(), player);
  if (d <= pickNextDestDist) {
    Stop();
    return;
  }
  if (d > 2.0f * pickNextDestDist) {
    speedAmt = runSpeed;
    lastRunTime = now;
  } else if (now > lastRunTime + 2.0f) {
    speedAmt = walkSpeed;
  }
  if (initAnim) InitializeAnim();
  TravelToPoint(player);
}

// ---------------------------------------------------------------- standing watch

Routine AI::StandWatch() {
  for (;;) {
    if (huntPlayer) {
      StartRoutine("SpawnNPC", SpawnNPC());
      // The loop must end after the handover, or two routines would steer the same NPC.
      co_return;
    }
    UpdateAttackRange();
    SwitchOffPlayerCollisions();
    CanSeeTarget();
    if (Engaged()) {
      // Waiting here suspends the watch for the whole engagement, so no post or follow movement
      // competes with the attack.
      co_await AttackTarget();
    } else {
      SearchRoster();
    }

    if (attackTime < Time::Now()) {
      // An order outranks following: while orderedMove is set, the NPC heads for startPosition
      // even if followPlayer is true.
      if (!followPlayer || orderedMove) {
        if (glm::distance(myTransform->Position(), startPosition) > pickNextDestDist) {
          speedAmt = orderedMove ? runSpeed : walkSpeed;
          InitializeAnim();
          TravelToPoint(startPosition);
        } else {
          Stop();
        }
      } else {
        FollowPlayerMove(true);
      }
    }

    if (animInit) {
      co_await NextFrame{};
    } else {
      co_await WaitSeconds{kPassWait};
    }
  }
}

// ---------------------------------------------------------------- patrolling

Routine AI::Patrol() {
  for (;;) {
    if (huntPlayer) {
      StartRoutine("SpawnNPC", SpawnNPC());
      co_return;
    }
    WaypointSet* set = waypointSet.get();
    GameObject* way = curWayPoint.get();
    if (!way || !set) {
      StartRoutine("StandWatch", StandWatch());
      co_return;
    }
    // This pass walks on to P; a waypoint picked here counts from the next pass.
    const glm::vec3 goal = way->transform().Position();
    const float d = glm::distance(goal, myTransform->Position());
    const int n = set->IndexOf(*way);
    const bool arrived = d < pickNextDestDist;
    // In a set of four, patrolOnce ends the route at index 3. A set with one waypoint ends on
    // arrival whatever patrolOnce says, as there is nowhere to go next.
    const bool routeEnds = (patrolOnce && n == set->Count() - 1) || set->Count() == 1;
    if (arrived && routeEnds) {
      speedAmt = 0.0f;
      // The route's end becomes the post. Otherwise StandWatch would walk the NPC back to its
      // earlier startPosition.
      startPosition = goal;
      StartRoutine("StandWatch", StandWatch());
      co_return;
    }
    if (arrived) {
      curWayPoint = PickNextWaypoint(way, n);
      // A spawned NPC may run to its first waypoint, but from its first arrival onwards it walks
      // the route.
      if (spawned) walkOnPatrol = true;
    }

    UpdateAttackRange();
    SwitchOffPlayerCollisions();
    CanSeeTarget();
    if (Engaged()) {
      co_await AttackTarget();
    } else {
      SearchRoster();
    }

    if (attackTime < Time::Now()) {
      const float patrolSpeed = walkOnPatrol ? walkSpeed : runSpeed;
      // Four cases follow. With neither flag set, or with both set, the NPC keeps to its route.
      // Following alone leads it to the player, and an order alone makes it run to startPosition
      // and then stand watch there.
      if (!orderedMove && !followPlayer) {
        speedAmt = patrolSpeed;
        TravelToPoint(goal);
      } else if (!orderedMove) {
        FollowPlayerMove(false);
      } else if (followPlayer) {
        speedAmt = patrolSpeed;
        TravelToPoint(goal);
      } else if (glm::distance(myTransform->Position(), startPosition) > pickNextDestDist) {
        speedAmt = runSpeed;
        TravelToPoint(startPosition);
      } else {
        Stop();
        StartRoutine("StandWatch", StandWatch());
        co_return;
      }
    }
    co_await WaitSeconds{kPassWait};
  }
}

// ---------------------------------------------------------------- attacking

Routine AI::AttackTarget() {
  Random& random = Random::Global();
  for (;;) {
    // The level is still settling in its first second: look at nothing yet.
    if (Time::SinceSceneLoad() < 1.0f) co_await WaitSeconds{1.0f};

    // The raw pointer tells a target that never had an agent, such as the player, from one whose
    // agent was set but is no longer enabled. Only the second counts as switched off.
    const bool targetAIOff = TargetAIComponent.ptrUnchecked() && !TargetAIEnabled();
    // A hunter with a switched-off NPC as target carries on, because the hunt branch below
    // replaces the target with the player.
    if (!target || (targetAIOff && !huntPlayer)) {
      damaged = false;
      heardPlayer = false;
      heardTarget = false;
      timeout = 0.0f;
      TargetAIComponent.reset();
      co_return;
    }

    float now = Time::Now();
    // Taunts wait until the alert call has been made, unless there are no alert clips. As this
    // test comes before the alert, one pass cannot play both.
    if (now > lastTauntTime + tauntDelay && random.Value() < tauntChance && (alertTaunt || alertSnds.empty()) &&
        !tauntSnds.empty()) {
      PlayRandomVoice(tauntSnds, tauntVol);
    }
    if (!alertTaunt && !alertSnds.empty()) {
      PlayRandomVoice(alertSnds, alertVol);
      alertTaunt = true;
    }

    const float dist = glm::distance(myTransform->Position(), target->transform().Position());
    if (huntPlayer) {
      InitializeAnim();
      target = playerObj;
      speedAmt = runSpeed;
      if (playerObj && playerTransform) TravelToPoint(playerTransform->Position());
    } else {
      if (heardPlayer && (TargetIsPlayer() || TargetIsLean())) Chase();
      if (heardTarget) Chase();
      // Hunters skip this limit and pursue at any distance. For the others, dropping the target
      // here ends the engagement without waiting for the search timeout.
      if (dist > attackRangeAmt) {
        target.reset();
        speedAmt = walkSpeed;
        co_return;
      }
    }

    GameObject* lean = leanObject();
    lastVisibleTargetPosition = (pursueTarget && lean) ? lean->transform().Position() : TargetPoint();
    CanSeeTarget();
    now = Time::Now();

    if (targetVisible) {
      // Every pass with sight pushes the deadline on: a target last seen at 20 s is searched for
      // until 26 s.
      timeout = now + kSearchSeconds;
      if (dist > shootRange) {
        if (!huntPlayer) SearchTarget();
      } else {
        // A running turn is left alone, since restarting it each pass would renew its 2 s limit.
        // When it ends, turning is false and the next pass can start another.
        if (!turning) {
          StopRoutine("RotateTowards");
          StartRoutine("RotateTowards", RotateTowards(lastVisibleTargetPosition, 20.0f, 2.0f, true));
        }
        speedAmt = 0.0f;
        SetSpeed(0.0f);
        if (NavAgent* nav = agent.get()) nav->SetSpeed(0.0f);
      }
      InitializeAnim();
      speedAmt = runSpeed;
      glm::vec3 flat = lastVisibleTargetPosition - EyePoint();
      // Dropping the height leaves only the sideways error, so a target above or below can still
      // be shot at. With shootAngle 3, a target 10 m ahead and 0.3 m aside is about 1.7 degrees
      // off and passes; 0.6 m aside gives about 3.4 and fails.
      flat.y = 0.0f;
      const float angle = AngleBetween(myTransform->Forward(), flat);
      if (dist < shootRange && angle < shootAngle) {
        if (attackFinished) {
          co_await Shoot();
        } else {
          speedAmt = 0.0f;
          SetSpeed(0.0f);
          if (NavAgent* nav = agent.get()) nav->SetStopped(true);
        }
      }
    } else if (!huntPlayer && attackFinished) {
      if (timeout <= now) {
        // Searched long enough: give up on this engagement.
        heardPlayer = false;
        // If a hearing flag stayed set, Engaged would send the NPC straight back into the attack.
        // Clearing alertTaunt lets the next engagement open with an alert call.
        heardTarget = false;
        alertTaunt = false;
        speedAmt = 0.0f;
        SetSpeed(0.0f);
        if (NavAgent* nav = agent.get()) nav->SetStopped(true);
        target.reset();
        co_return;
      }
      InitializeAnim();
      speedAmt = runSpeed;
      SetSpeed(runSpeed);
      SearchTarget();
    }

    if (animInit) {
      co_await NextFrame{};
    } else {
      co_await WaitSeconds{kPassWait};
    }
  }
}

// With delayShootTime 0.35 and shotDuration 0, the gun fires at 0.35 s and the shot finishes
// between 0.7 and 1.45 s. The watch loops choose no movement until attackTime, at 2.35 s.
Routine AI::Shoot() {
  attackFinished = false;
  speedAmt = 0.0f;
  SetSpeed(0.0f);
  if (NavAgent* nav = agent.get()) nav->SetStopped(true);
  SetAnimState(kAnimAttack);
  if (Animator* animator = AnimatorComponent.get()) animator->SetTrigger("Attack");
  co_await WaitSeconds{delayShootTime};

  // The target may have gone during the wind-up, so it is tested again. Both points are taken now,
  // which aims at where the target is when the gun fires.
  if (NpcWeapon* gun = NpcWeaponComponent.get(); gun && target) gun->Fire(EyePoint(), TargetPoint());
  if (cancelAttackTaunt) {
    if (AudioSource* voice = vocalFx.get()) voice->Stop();
  }
  attackTime = Time::Now() + 2.0f;
  co_await WaitSeconds{delayShootTime + Random::Global().Range(shotDuration, shotDuration + 0.75f)};

  attackFinished = true;
  SetAnimState(kAnimIdle);
}

// ---------------------------------------------------------------- turning

Routine AI::RotateTowards(glm::vec3 position, float rotationSpeed, float turnTimer, bool attacking) {
  const float turnStart = Time::Now();
  SetSpeed(0.0f);
  if (NavAgent* nav = agent.get()) nav->SetStopped(true);
  while (Time::Now() < turnStart + turnTimer && !cancelRotate) {
    turning = true;
    if (!pursueTarget) {
      // An attacking turn tracks the moving target, while other turns keep to the fixed position.
      // With pursueTarget set, the point is left as AttackTarget last wrote it.
      const bool followTarget = target && attacking && (TargetIsPlayer() || TargetAIEnabled());
      lastVisibleTargetPosition = followTarget ? TargetPoint() : position;
    }
    const glm::vec3 at = myTransform->Position();
    const float dx = lastVisibleTargetPosition.x - at.x;
    const float dz = lastVisibleTargetPosition.z - at.z;
    // Lined up exactly on an axis: nothing left to turn (and no direction to build).
    if (dx == 0.0f || dz == 0.0f) break;
    const glm::quat wanted = LookRotation({dx, 0.0f, dz}, kUp);
    // The fraction applies to the angle still left, so the turn slows as it closes in. At 60
    // frames per second, 20 gives about a third per frame.
    const glm::quat turned = Slerp(myTransform->Rotation(), wanted, rotationSpeed * Time::Delta());
    // Keeping only the yaw holds the body upright, whatever pitch or roll it had before.
    myTransform->SetRotation(QuatFromEuler({0.0f, EulerFromQuat(turned).y, 0.0f}));
    co_await NextFrame{};
  }
  turning = false;
  // The request is used up here, so it cannot cancel a later turn as well.
  cancelRotate = false;
}

// ---------------------------------------------------------------- background loops

Routine AI::PlayFootSteps() {
  Random& random = Random::Global();
  for (;;) {
    AudioSource* steps = footstepsFx.get();
    if (steps && !footSteps.empty() && stepInterval > 0.0f) {
      steps->SetPitch(1.0f);
      steps->SetVolume(footStepVol);
      const int pick = random.Range(0, static_cast<int>(footSteps.size()));
      steps->PlayOneShot(footSteps[static_cast<std::size_t>(pick)]);
    }
    // The interval is read when the wait begins, so a change of pace takes effect after the
    // current wait. Standing, the loop checks each frame, and the first step sounds as soon as
    // movement starts.
    if (stepInterval > 0.0f) {
      co_await WaitSeconds{stepInterval};
    } else {
      co_await NextFrame{};
    }
  }
}

Routine AI::UpdateModelYaw() {
  // The turn last written and the model's rotation just after: while neither
  // has changed since, writing the same turn again would change nothing.
  bool written = false;
  float writtenYaw = 0.0f;
  glm::quat writtenRotation{1.0f, 0.0f, 0.0f, 0.0f};
  for (;;) {
    const float goal = stepInterval > 0.0f ? movingYaw : idleYaw;
    // The offset moves at 180 degrees per second, so a change of 90 degrees takes half a second
    // instead of snapping.
    yawAmt = MoveTowards(yawAmt, goal, 180.0f * Time::Delta());
    if (objectWithAnims) {
      const glm::quat& now = objectWithAnims->LocalRotation();
      // The bitwise comparison also notices when something else has rotated the model since the
      // last write, and the yaw is then written again.
      const bool same = written && std::memcmp(&yawAmt, &writtenYaw, sizeof yawAmt) == 0 &&
                        std::memcmp(&now, &writtenRotation, sizeof now) == 0;
      if (!same) {
        objectWithAnims->SetLocalRotation(AngleAxis(yawAmt, kUp));
        written = true;
        writtenYaw = yawAmt;
        // The rotation is read back, not taken from the value passed in, so the next comparison
        // uses exactly what the transform holds.
        writtenRotation = objectWithAnims->LocalRotation();
      }
    }
    co_await NextFrame{};
  }
}

}  // namespace marksman
