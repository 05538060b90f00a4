/*
 * Runs one NPC as a set of routines over shared fields. OnEnable collects the components it works
 * with and starts SpawnNPC, which places the agent on the walkable mesh and hands over to one of
 * three routines: attack, patrol or standing watch. CanSeeTarget judges the current target and
 * leaves its verdict in fields such as targetVisible and timeout, while TravelToPoint and SetSpeed
 * turn a goal into movement, animation and step timing. The player can be targeted through two
 * objects, the body and the lean point. A spawner calls NpcPrepareSpawn first and NpcBeginSpawn
 * after it.
 */
#include "first_person/ai.h"

#include <algorithm>
#include <cmath>

#include "first_person/camera_control.h"
#include "first_person/player_weapons.h"
#include "platform/core/debug_draw.h"
#include "platform/core/log.h"
#include "platform/fpkit/health_component.h"
#include "platform/fpkit/npc_roster.h"
#include "platform/fpkit/npc_weapon.h"
#include "platform/fpkit/player_mover.h"
#include "platform/fpkit/player_status.h"
#include "platform/fpkit/waypoint_set.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/math/random.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/navigation_service.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace marksman {

using namespace platform;

namespace {

/// Seconds of the player's shot during which it can be heard.
constexpr float kShotHeardFor = 2.0f;
/// Seconds after letting go of a carried object during which a shot is not heard.
constexpr float kDropDeafness = 2.5f;
/// Seconds an attack keeps the NPC alert (wider sight, the lean point, searching).
constexpr float kAlertSeconds = 6.0f;
/// Travel goals farther than this from walkable ground are not followed, metres.
constexpr float kTravelReach = 60.0f;

// Footsteps and voices fade with distance the way every other placed sound
// of the game does (1 / distance past the near distance), so a step far off is
// quieter than a bottle breaking beside it; a shouted line carries further
// (a larger near distance) than a step.
AudioSourceDef VoiceDef(float volume, float maxDistance, float nearDistance) {
  // The far limit is settled first and kept at 1 or more, then the near distance is held to it: a
  // maxDistance of 0.5 with a near distance of 4 gives 1 for both.
  AudioSourceDef def;
  def.volume = volume;
  def.pitch = 1.0f;
  def.spatialBlend = 1.0f;
  def.dopplerLevel = 0.0f;
  def.bypassEffects = def.bypassListenerEffects = def.bypassReverbZones = true;
  def.maxDistance = std::max(1.0f, maxDistance);
  def.minDistance = std::min(nearDistance, def.maxDistance);
  def.rolloff = AudioRolloffMode::Logarithmic;
  def.playOnEnable = false;
  return def;
}

// The kit's weapon unit stamps releaseTimer with the time of each shot.
float ShotStartTime(const WeaponUnit& unit) { return unit.releaseTimer; }
// A unit with nothing to play its shot on, or no shot sound, fires without a sound.
bool IsSilent(const WeaponUnit& unit) { return !unit.audio || !unit.fireSound; }

}  // namespace

// ---------------------------------------------------------------- set-up

void AI::FindPlayer() {
  // Runs from both OnEnable and OnStart, so links missing at the first call can be filled by the
  // second. Without a camera it returns early and keeps what it had. The camera's own object
  // serves as the lean point.
  CameraControl* camera = FindObjectOfType<CameraControl>(true);
  if (!camera) return;
  leanObj_ = camera->gameObject();
  if (camera->playerObj) {
    playerObj = camera->playerObj;
    playerTransform = &playerObj->transform();
  }
  GameObject* weaponRoot = camera->weaponObj.get();
  // The camera takes its weapon root from the player status on its start, which may come after ours.
  if (!weaponRoot && playerObj) {
    if (PlayerStatus* status = playerObj->GetComponent<PlayerStatus>()) weaponRoot = status->weaponObj.get();
  }
  if (weaponRoot) PlayerWeaponsComponent = weaponRoot->GetComponentInChildren<PlayerWeapons>(true);
  if (playerObj) PlayerMoverComponent = playerObj->GetComponent<PlayerMover>();
}

void AI::OnEnable() {
  myTransform = &transform();
  upVec = kUp;
  startPosition = myTransform->Position();
  timeout = 0.0f;
  // Far enough in the past that the 6 second alert is already over at time 0. The joke time works
  // alike: a 3 second clip is taken as started at -6, so it counts as finished at -3.
  attackedTime = -16.0f;
  if (jokeFx) jokePlaying = -2.0f * jokeFx->length();
  collisionState = false;

  // Made once: a later enable reuses them rather than piling up sources.
  if (!footstepsFx) footstepsFx = gameObject().AddComponent<AudioSource>(VoiceDef(footStepVol, soundMaxDistance, 1.0f));
  else footstepsFx->SetVolume(footStepVol);
  if (!vocalFx) vocalFx = gameObject().AddComponent<AudioSource>(VoiceDef(vocalVol, soundMaxDistance, 4.0f));
  else vocalFx->SetVolume(vocalVol);

  searchMask = kNpcSearchMask;
  if (!objectWithAnims) objectWithAnims = myTransform;
  AnimatorComponent = objectWithAnims->gameObject().GetComponent<Animator>();

  FindPlayer();
  NpcWeaponComponent = GetComponent<NpcWeapon>();
  OwnHealthComponent = GetComponent<HealthComponent>();
  colliders.clear();
  for (Collider* c : gameObject().GetComponentsInChildren<Collider>(true)) colliders.emplace_back(*c);

  attackRangeAmt = attackRange;
  SetAnimState(kAnimIdle);

  // An NPC prepared by NpcPrepareSpawn has spawned set and waits for NpcBeginSpawn; others start
  // themselves here.
  if (!spawned) {
    StopAllRoutines();
    StartRoutine("SpawnNPC", SpawnNPC());
  }
}

void AI::OnStart() {
  if (GameObject* manager = FindObject(NpcRoster::kObjectName)) {
    NPCMgrObj = manager;
    NpcRosterComponent = manager->GetComponent<NpcRoster>();
  }
  if (NpcRoster* roster = NpcRosterComponent.get()) {
    roster->Register(*this);
    // The roster's check distance can grow here but not shrink, so that it covers the longest
    // shootRange among the NPCs registered.
    roster->shootRangeCheck = std::max(roster->shootRangeCheck, shootRange);
  } else {
    LogWarning("NPC \"" + gameObject().name() + "\": no \"" + NpcRoster::kObjectName +
               "\" with a roster in the scene: it finds no enemies by itself");
  }
  FindPlayer();
  agent = GetComponent<NavAgent>();
  // A value of exactly 0 keeps the NPC even at a chance of 0.
  if (Random::Global().Value() > randomSpawnChance) Engine::Current().Destroy(gameObject());
}

void AI::OnDisable() {
  // A switched-off NPC does nothing; enabling it again starts it afresh.
  StopAllRoutines();
  // A turn cut short by the stop cannot clear this itself, and CommandNPC starts no new turn while
  // it is set.
  turning = false;
}

// ---------------------------------------------------------------- spawn

Routine AI::SpawnNPC() {
  co_await WaitSeconds{0.1f};
  agent = GetComponent<NavAgent>();
  if (!agent) {
    LogError("NPC \"" + gameObject().name() + "\" has no navigation agent: it stays where it is");
    noNavmesh_ = true;
    co_return;
  }
  // Off and on again: the agent is placed afresh where the NPC now stands.
  agent->SetEnabled(false);
  agent->SetEnabled(true);
  agent->SetSpeed(runSpeed);
  agent->SetAcceleration(60.0f);
  // The agent gets one more frame to land on the mesh. It is tested again after the wait because
  // it may have gone in the meantime.
  if (!agent->isOnNavMesh()) {
    co_await NextFrame{};
    if (!agent || !agent->isOnNavMesh()) {
      LogError(kNoNavmeshMessage);
      noNavmesh_ = true;
      co_return;
    }
  }
  noNavmesh_ = false;
  // CanSeeTarget does nothing until a second after this moment.
  spawnTime = Time::Now();
  // Started by name so that a restart of the spawn (hunt mode) does not run them twice.
  StartNamed("PlayFootSteps", PlayFootSteps());
  if (objectWithAnims != myTransform) StartNamed("UpdateModelYaw", UpdateModelYaw());

  if (huntPlayer) {
    // Target and eye height are set before TargetPoint is asked, since it is built from both, and
    // before AttackTarget starts.
    factionNum = 2;
    target = playerObj;
    targetEyeHeight = PlayerEyeHeight();
    lastVisibleTargetPosition = TargetPoint();
    attackRange = 2048.0f;
    StartRoutine("AttackTarget", AttackTarget());
    speedAmt = runSpeed;
    if (playerObj && playerTransform) TravelToPoint(playerTransform->Position());
    co_return;
  }
  // firstWaypoint counts from 1 and the set from 0, so 3 asks for index 2.
  GameObject* first = waypointSet ? waypointSet->Waypoint(firstWaypoint - 1) : nullptr;
  if (!standWatch && waypointSet && !first) {
    LogWarning("NPC \"" + gameObject().name() + "\": firstWaypoint " + std::to_string(firstWaypoint) +
               " is not in its waypoint set of " + std::to_string(waypointSet->Count()) + ": it stands watch");
  }
  if (!standWatch && first) {
    curWayPoint = first;
    speedAmt = runSpeed;
    startPosition = first->transform().Position();
    TravelToPoint(startPosition);
    StartRoutine("Patrol", Patrol());
    co_return;
  }
  TravelToPoint(startPosition);
  StartRoutine("StandWatch", StandWatch());
}

// ---------------------------------------------------------------- perception

void AI::CanSeeTarget() {
  // The stages run in order: drop a target that is gone, listen for the player's shots, choose
  // between body and lean point, test the range, check for a player behind, then cast a ray. A
  // stage that settles the matter returns early; the hearing stage does so without touching
  // targetVisible.
  const float now = Time::Now();
  if (now < spawnTime + 1.0f) return;

  // A target that went away (switched off, or gone) is dropped.
  const bool targetAIGone = TargetAIComponent.ptrUnchecked() && !TargetAIEnabled();
  // ptrUnchecked tells a target that was set and has since gone from one that was not set at all,
  // which needs no clearing.
  const bool targetGone = target.ptrUnchecked() && (!target.alive() || !target->activeInHierarchy());
  if (targetAIGone || targetGone) {
    target.reset();
    TargetAIComponent.reset();
    targetVisible = false;
    heardTarget = false;
    return;
  }

  PlayerMover* mover = PlayerMoverComponent.get();
  const CapsuleCollider* capsule = mover ? mover->capsule.get() : nullptr;
  const glm::vec3 eye = EyePoint();
  // The player is considered here by NPCs of another faction, and by friendly ones once the player
  // has attacked them.
  if ((factionNum != kPlayerFaction || playerAttacked) && capsule && playerObj && playerTransform) {
    const float d = glm::distance(eye, playerTransform->Position() + kUp * PlayerEyeHeight());
    if (!heardPlayer && !huntPlayer) {
      PlayerWeapons* inventory = PlayerWeaponsComponent.get();
      WeaponUnit* unit = inventory ? inventory->CurrentWeaponUnitComponent.get() : nullptr;
      // A shot can be heard for 2 seconds, but not until 2.5 seconds after the player let go of an
      // object: dropped at 9 and fired at 10, it is heard between 11.5 and 12. An NPC busy with
      // another NPC does not listen.
      if (now > PlayerDropTime() + kDropDeafness && d < listenRange &&
          (TargetIsPlayer() || TargetIsLean() || !target) && unit) {
        WeaponUnitComponent = unit;
        if (now < ShotStartTime(*unit) + kShotHeardFor && !IsSilent(*unit)) {
          if (TargetIsLean()) {
            targetEyeHeight = 0.0f;
            pursueTarget = true;
          } else {
            target = playerObj;
            targetEyeHeight = PlayerEyeHeight();
          }
          // The method leaves without a sight test this time; with heardPlayer set, the next call
          // skips the listening and goes on to look.
          timeout = now + kAlertSeconds;
          heardPlayer = true;
          return;
        }
      }
    }
    if (huntPlayer) {
      target = playerObj;
      targetEyeHeight = PlayerEyeHeight();
    }
    if (d < attackRangeAmt) {
      const float lean = std::abs(mover->leanPos);
      // The aim moves to the lean point when the NPC is alert, more than 2 metres away and the
      // player leans by more than 0.1. It returns to the body when the lean ends or the player
      // comes close. The lean object is itself the point to aim at, hence the eye height of 0.
      if (d > 2.0f && lean > 0.1f && TargetIsPlayer() && leanObj_ && (now < attackedTime + kAlertSeconds || heardPlayer)) {
        target = leanObj_;
        targetEyeHeight = 0.0f;
      }
      if ((d < 2.0f || lean < 0.1f) && TargetIsLean()) {
        target = playerObj;
        targetEyeHeight = PlayerEyeHeight();
      }
    }
  }

  // A target counts if it is the player, the lean point or an NPC whose AI is switched on;
  // something else, such as an attacker without an agent, is reported as not visible.
  if (!(TargetIsPlayer() || TargetIsLean() || (TargetAIEnabled() && target))) {
    targetVisible = false;
    return;
  }

  targetPos = TargetPoint();
  targetDistance = glm::distance(eye, targetPos);
  targetDirection = targetDistance > 1e-5f ? (targetPos - eye) / targetDistance : myTransform->Forward();
  if (targetDistance > attackRangeAmt) {
    sightBlocked = true;
    targetVisible = false;
    return;
  }

  // The player's body is cast against as well while it counts as a blocker: a
  // friendly NPC does not see (nor shoot) an enemy through the player.
  const bool playerBlocks = factionNum == kPlayerFaction && !playerAttacked;
  LayerMask mask = searchMask;
  if (playerBlocks && capsule) mask |= LayerBit(capsule->gameObject().layer());
  if (playerBlocks && leanCol_) mask |= LayerBit(leanCol_->gameObject().layer());
  if (targetDistance > 1e-4f) {
    Physics::RaycastAll(eye, targetDirection, hits, targetDistance, mask, TriggerQuery::Ignore);
  } else {
    // The list is kept between calls, so old entries must go; an empty one reads as a clear view
    // below.
    hits.clear();
  }
  sightBlocked = false;

  // An NPC that is not alert misses a player more than about 117 degrees off its forward
  // direction, unless the player sprints or was heard. At 120 degrees the dot product is -0.5 and
  // the player goes unnoticed; at 110 it is -0.34 and the ray decides.
  if (!huntPlayer && timeout < now && now > attackedTime + kAlertSeconds && TargetIsPlayer() && !heardPlayer &&
      !(mover && mover->sprint) && glm::dot(targetDirection, myTransform->Forward()) < -0.45f) {
    sightBlocked = true;
    playerIsBehind = true;
    targetVisible = false;
    return;
  }
  playerIsBehind = false;

  const Transform& targetTransform = target->transform();
  bool blocked = false;
  // The first hit that settles the question ends the loop: the player's body as a blocker, the
  // target, or something that belongs to neither. The NPC's own colliders are passed over, and if
  // no hit decides, the view is clear.
  for (const RaycastHit& hit : hits) {
    const Collider* struck = hit.collider;
    const bool playerBody = struck && ((capsule && struck == capsule) || (leanCol_ && struck == leanCol_.get()));
    if (playerBody && playerBlocks) {
      blocked = true;
      break;
    }
    const Transform& at = hit.transform();
    const bool onTarget = at.IsChildOf(targetTransform);
    if (!onTarget && !at.IsChildOf(*myTransform)) {
      // Layers outside the search mask are only cast for the player's body.
      if (!MaskHasLayer(searchMask, at.gameObject().layer())) continue;
      blocked = true;
      break;
    }
    if (onTarget) {
      attackHit = hit;
      break;
    }
  }
  if (!blocked) {
    pursueTarget = TargetIsLean();
    targetVisible = true;
    return;
  }
  sightBlocked = true;
  // A hidden NPC target can still be noticed by its attack: if its attackTime lies ahead and it is
  // within listenRange, this NPC goes on alert for 6 seconds, though targetVisible stays false.
  if (AI* other = TargetAIComponent.get(); other && !huntPlayer && other->attackTime > now &&
                                            glm::distance(myTransform->Position(), other->transform().Position()) <
                                                listenRange) {
    timeout = now + kAlertSeconds;
    heardTarget = true;
  }
  targetVisible = false;
}

// ---------------------------------------------------------------- movement

void AI::TravelToPoint(const glm::vec3& position) {
  if (!attackFinished) return;
  NavAgent* nav = agent.get();
  if (!nav || !nav->isOnNavMesh()) return;
  // A goal off the walkable ground (the player out at the shooting position) is
  // taken to the nearest walkable point, so the NPC runs to the edge towards it.
  glm::vec3 goal = position;
  if (NavigationService* service = Engine::Current().GetService<NavigationService>()) {
    auto onMesh = service->SamplePosition(position, 4.0f);
    if (!onMesh) {
      // The first search reaches 4 metres; this wider one serves goals well off the mesh. If it
      // finds nothing either, the agent is given no new destination.
      onMesh = service->SamplePosition(position, kTravelReach);
      if (!onMesh) return;
      // The nearest walkable point lies on the mesh's border, where the crowd's
      // steering keeps the NPC off by its radius and it would shuffle for ever:
      // stop a step short of it, inwards.
      const glm::vec3 inwards = myTransform->Position() - *onMesh;
      const float length = glm::length(inwards);
      if (length > 1e-3f) {
        // The step is 1 metre, or the whole way if the NPC is nearer: at 5 metres the factor is
        // 0.2, at 0.4 metres it is 1, so the point does not pass the NPC.
        if (auto inside = service->SamplePosition(*onMesh + inwards * (std::min(1.0f, length) / length), 1.5f)) {
          onMesh = inside;
        }
      }
    }
    goal = *onMesh;
  }
  nav->SetDestination(goal);
  nav->SetStopped(false);
  nav->SetSpeed(speedAmt);
  // Comes after SetDestination because SetSpeed picks a run or a walk only for an agent that has a
  // path.
  SetSpeed(speedAmt);
}

void AI::SetSpeed(float speed) {
  const NavAgent* nav = agent.get();
  const bool hasPath = nav && nav->hasPath();
  if (speed > walkSpeed && hasPath) {
    SetAnimState(kAnimRun);
    stepInterval = runStepTime;
  } else if (speed > 0.0f && hasPath) {
    SetAnimState(kAnimWalk);
    stepInterval = walkStepTime;
  } else {
    // Idle would cut off an attack animation, so it waits until the attack is finished and
    // attackTime has passed.
    if (attackFinished && attackTime < Time::Now()) SetAnimState(kAnimIdle);
    stepInterval = -1.0f;
  }
}

void AI::SearchTarget() {
  if (!attackFinished) return;
  if (!TargetIsPlayer() && !TargetIsLean() && !TargetAIEnabled()) {
    timeout = 0.0f;
    damaged = false;
    return;
  }
  // From here the NPC heads for where the target is now, not for where it was last seen.
  if (huntPlayer || !target) return;
  speedAmt = runSpeed;
  TravelToPoint(target->transform().Position());
}

GameObject* AI::PickNextWaypoint(GameObject* currentWaypoint, int curWaypointNumber) {
  // Walks the route to its end and back: with three waypoints the indices go 0, 1, 2, 1, 0, 1.
  // countBackwards keeps the direction between calls, and a number out of range is clamped first.
  WaypointSet* set = waypointSet.get();
  if (!set || set->Count() == 0) return currentWaypoint;
  const int count = set->Count();
  const int n = std::clamp(curWaypointNumber, 0, count - 1);
  int next = n;
  if (!countBackwards) {
    if (n >= count - 1) {
      next = n - 1;
      countBackwards = true;
    } else {
      next = n + 1;
    }
  } else {
    if (n == 0) {
      next = 1;
      countBackwards = false;
    } else {
      next = n - 1;
    }
  }
  // A route of one waypoint has nowhere else to go.
  return set->Waypoint(std::clamp(next, 0, count - 1));
}

void AI::InitializeAnim() {
  if (animInit || animInitialized) {
    animInit = false;
  } else {
    animInit = true;
    animInitialized = true;
  }
}

// ---------------------------------------------------------------- commands

void AI::GoToPosition(const glm::vec3& position, bool runToPos) {
  // Gives the agent no order itself: it moves the home point and sets two flags, which CommandNPC
  // clears again.
  startPosition = position;
  orderedMove = runToPos;
  cancelRotate = true;
}

void AI::ChangeFaction(int factionChange) {
  target.reset();
  factionNum = factionChange;
}

void AI::CommandNPC() {
  if (factionNum != kPlayerFaction || !followOnUse) return;
  const float now = Time::Now();
  Random& random = Random::Global();
  // Follow and stay toggle at most once per half second, while the joke counter further down sees
  // the quicker presses too.
  if (now > commandedTime + 0.5f) {
    orderedMove = false;
    cancelRotate = false;
    commandedTime = now;
    if (attackFinished && !turning && playerTransform && playerObj) {
      StopRoutine("RotateTowards");
      StartRoutine("RotateTowards", RotateTowards(playerTransform->Position(), 10.0f, 2.0f, false));
    }
    const bool jokeOver = !jokeFx || jokePlaying + jokeFx->length() < now;
    auto answer = [&](const AudioClipPtr& first, const AudioClipPtr& second) {
      if ((!first && !second) || !jokeOver) return;
      const AudioClipPtr& chosen = random.Value() > 0.5f ? first : second;
      PlayVoice(chosen ? chosen : (first ? first : second), 1.0f);
    };
    if (followPlayer) {
      answer(stayFx1, stayFx2);
      startPosition = myTransform->Position();
      followPlayer = false;
    } else {
      answer(followFx1, followFx2);
      followPlayer = true;
    }
  }
  if (!jokeFx) return;
  // The first press sets the clock and so passes the test below; later ones must come within half
  // a second of the one before, or the count returns to 0. With jokeActivate at 3 the fourth press
  // plays the joke.
  if (jokeCount == 0) talkedTime = now;
  if (now < talkedTime + 0.5f) {
    talkedTime = now;
    ++jokeCount;
    if (jokeCount <= jokeActivate) return;
    const AudioClipPtr& joke = (jokeFx2 && !(random.Value() > 0.5f)) ? jokeFx2 : jokeFx;
    PlayVoice(joke, 1.0f);
    jokePlaying = now;
    jokeCount = 0;
  } else {
    jokeCount = 0;
  }
}

// ---------------------------------------------------------------- the kit's calls

void AI::NpcTakeTarget(GameObject& newTarget, NpcAgent* targetAgent, float eyeHeightOfTarget,
                       const glm::vec3& lastSeen) {
  target = newTarget;
  // Null when the target has no agent or one of another class; CanSeeTarget then accepts it only
  // as the player or the lean point.
  TargetAIComponent = dynamic_cast<AI*>(targetAgent);
  targetEyeHeight = eyeHeightOfTarget;
  lastVisibleTargetPosition = lastSeen;
}

void AI::NpcHurt(const NpcHurtReport& report) {
  const float now = Time::Now();
  attackedTime = now;
  lastDamageTime = now;
  damaged = true;
  if (report.byPlayer) {
    // From here on a friendly NPC also perceives the player, who stops counting as a blocker of
    // its view.
    playerAttacked = true;
    if (playerObj) {
      target = playerObj;
    } else if (report.attacker) {
      target = report.attacker;
    }
    TargetAIComponent.reset();
    targetEyeHeight = PlayerEyeHeight();
    pursueTarget = false;
    return;
  }
  if (!report.attacker) return;
  target = report.attacker;
  TargetAIComponent = dynamic_cast<AI*>(report.attackerAgent);
  targetEyeHeight = report.attackerAgent ? report.attackerAgent->NpcEyeHeight() : 0.0f;
}

void AI::NpcDown() {
  down_ = true;
  stepInterval = -1.0f;
  if (AudioSource* voice = vocalFx.get()) voice->Stop();
  if (NavAgent* nav = agent.get()) nav->SetStopped(true);
  // Comes last, as it leads to OnDisable, which stops the routines. Other NPCs that hold this one
  // as their target find its AI switched off and drop it.
  SetEnabled(false);
}

void AI::NpcPrepareSpawn(const NpcSpawnSettings& settings) {
  // Has to be set before the NPC is enabled, or OnEnable would start a spawn by itself with the
  // settings it had before.
  spawned = true;
  huntPlayer = settings.huntPlayer;
  waypointSet = settings.waypointSet;
  firstWaypoint = settings.firstWaypoint;
  patrolOnce = settings.patrolOnce;
  walkOnPatrol = settings.walkOnPatrol;
}

void AI::NpcBeginSpawn() {
  StopAllRoutines();
  StartRoutine("SpawnNPC", SpawnNPC());
}

// ---------------------------------------------------------------- debug shapes

void AI::OnDebugDraw(DebugDraw& draw) {
  if (!drawDebugGizmos || !myTransform) return;
  const glm::vec3 position = myTransform->Position();
  const glm::vec3 up = myTransform->Up();
  const glm::vec3 eye = position + up * eyeHeight;
  draw.SetColor({1.0f, 1.0f, 0.0f, 1.0f});
  draw.DrawWireSphere(position, 0.2f);
  draw.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  draw.DrawWireSphere(position + kUp * eyeHeight, 0.2f);
  const bool lineBlocked = Physics::Linecast(eye, lastVisibleTargetPosition, searchMask, TriggerQuery::Ignore).has_value();
  draw.SetColor(lineBlocked ? glm::vec4(1.0f, 0.0f, 0.0f, 1.0f) : glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
  draw.DrawLine(eye, lastVisibleTargetPosition);
  draw.DrawWireSphere(lastVisibleTargetPosition, 0.2f);
  if (target) {
    draw.SetColor({1.0f, 1.0f, 0.0f, 1.0f});
    draw.DrawLine(eye, target->transform().Position() + up * targetEyeHeight);
  }
  draw.SetColor({0.0f, 1.0f, 0.0f, 1.0f});
  draw.DrawWireSphere(eye + myTransform->Forward() * 0.6f, 0.2f);
  const float radius = agent ? agent->radius() : 0.0f;
  draw.SetColor({0.0f, 0.0f, 1.0f, 1.0f});
  draw.DrawWireSphere(eye + myTransform->Right() * radius, 0.2f);
  draw.DrawWireSphere(eye - myTransform->Right() * radius, 0.2f);
}

// ---------------------------------------------------------------- helpers

void AI::PlayVoice(const AudioClipPtr& clip, float volumeScale) {
  AudioSource* voice = vocalFx.get();
  if (!voice || !clip) return;
  voice->SetSpatialBlend(1.0f);
  voice->SetPitch(Random::Global().Range(0.94f, 1.0f));
  voice->PlayOneShot(clip, volumeScale);
}

void AI::PlayRandomVoice(const std::vector<AudioClipPtr>& clips, float volumeScale) {
  if (clips.empty()) return;
  const int pick = Random::Global().Range(0, static_cast<int>(clips.size()));
  PlayVoice(clips[static_cast<std::size_t>(pick)], volumeScale);
  lastTauntTime = Time::Now();
}

void AI::SetAnimState(int state) {
  if (Animator* animator = AnimatorComponent.get()) animator->SetInteger("AnimState", state);
}

float AI::CapsuleHeight() const {
  const PlayerMover* mover = PlayerMoverComponent.get();
  const CapsuleCollider* capsule = mover ? mover->capsule.get() : nullptr;
  return capsule ? capsule->height() : 0.0f;
}

// Measured from the player's Position: a capsule 2 metres high gives 0.5, and without a mover or
// capsule the result is 0.
float AI::PlayerEyeHeight() const { return 0.25f * CapsuleHeight(); }

// Testing playerObj first keeps two empty references from counting as a match.
bool AI::TargetIsPlayer() const { return playerObj && target.get() == playerObj.get(); }

bool AI::TargetIsLean() const { return leanObj_ && target.get() == leanObj_.get(); }

bool AI::TargetAIEnabled() const {
  const AI* other = TargetAIComponent.get();
  return other && other->enabled();
}

glm::vec3 AI::TargetPoint() const {
  const GameObject* t = target.get();
  if (!t) return lastVisibleTargetPosition;
  return t->transform().Position() + t->transform().Up() * targetEyeHeight;
}

glm::vec3 AI::EyePoint() const { return myTransform->Position() + kUp * eyeHeight; }

float AI::PlayerDropTime() const {
  const NpcRoster* roster = NpcRosterComponent.get();
  // Without a roster the drop is taken to lie at -16, so the 2.5 seconds of deafness are long
  // over.
  return roster ? roster->playerDropTime : -16.0f;
}

void AI::StartNamed(std::string_view name, Routine routine) {
  StopRoutine(name);
  StartRoutine(name, std::move(routine));
}

}  // namespace marksman
