// The NPC's behaviour loops as they play out over time: patrols, the attack
// and its shots, the search for a lost target, following the player.
#include <vector>

#include "first_person/ai_fixture.h"
#include "assets/game_clips.h"

namespace marksman::testing {
namespace {

class AiBehaviourTest : public NpcFixture {
 protected:
  // Makes a new object for each route and numbers the waypoints from 0 in the order given. The set
  // belongs to that engine object, so the returned reference stays usable after the call.
  platform::WaypointSet& Route(std::initializer_list<glm::vec3> points) {
    platform::GameObject& o = engine.CreateObject("Route");
    platform::WaypointSet& set = o.AddComponent<platform::WaypointSet>();
    for (const glm::vec3& p : points) set.AddWaypoint(p);
    return set;
  }
  // A faction-2 NPC, used where the test needs one that attacks the player. Tests that use a plain
  // NpcDef get an NPC that patrols, follows or stands watch instead.
  static NpcDef Hostile() {
    NpcDef def;
    def.faction = 2;
    def.hitsToDown = 5;
    return def;
  }
};

TEST_F(AiBehaviourTest, PickingWaypointsGoesBackAndForthAlongTheRoute) {
  BuildWorld();
  AI& ai = Npc({0, 0, 10});
  platform::WaypointSet& set = Route({{-5, 0, 10}, {0, 0, 10}, {5, 0, 10}});
  ai.waypointSet = set;
  // Starts with 0 because the loop records only what each pick returns: eight picks give the nine
  // entries compared below.
  std::vector<int> visited{0};
  platform::GameObject* at = set.Waypoint(0);
  for (int i = 0; i < 8; ++i) {
    // Waypoint 1 is followed by 2 on the way out and by 0 on the way back. Neither argument tells
    // which, so the AI itself remembers the direction, and the picks must run in sequence on the
    // same NPC.
    at = ai.PickNextWaypoint(at, set.IndexOf(*at));
    visited.push_back(set.IndexOf(*at));
  }
  EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 1, 0, 1, 2, 1, 0}));
}

TEST_F(AiBehaviourTest, APatrolWalksItsRouteBackAndForth) {
  BuildWorld();
  NpcDef def;
  def.walkSpeed = 3.0f;
  AI& ai = Npc({-12, 0, 14}, 90.0f, def);
  ai.waypointSet = Route({{-6, 0, 14}, {0, 0, 14}, {6, 0, 14}});
  Bake();
  std::vector<int> order;
  // Six entries cover a turn at both ends of the route. The frame limit only ends the loop if the
  // NPC gets stuck; the comparison below then fails on a short list.
  for (int frame = 0; frame < 60 * 20 && order.size() < 6; ++frame) {
    engine.Frame();
    platform::GameObject* way = ai.curWayPoint.get();
    if (!way) continue;
    const int index = ai.waypointSet->IndexOf(*way);
    // The current waypoint stays the same for many frames, so only a change is recorded.
    if (order.empty() || order.back() != index) order.push_back(index);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 1, 0, 1}));
  EXPECT_TRUE(ai.IsRoutineRunning("Patrol"));
  EXPECT_EQ(AnimState(ai), AI::kAnimWalk);
  EXPECT_FLOAT_EQ(ai.stepInterval, ai.walkStepTime);
}

TEST_F(AiBehaviourTest, APatrolOnceStopsAtTheLastWaypointAndStandsWatchThere) {
  BuildWorld();
  NpcDef def;
  def.walkSpeed = 3.0f;
  AI& ai = Npc({-6, 0, 14}, 90.0f, def);
  ai.waypointSet = Route({{-6, 0, 14}, {0, 0, 14}, {6, 0, 14}});
  ai.patrolOnce = true;
  Bake();
  ASSERT_TRUE(RunUntil([&] { return ai.IsRoutineRunning("StandWatch"); }, 60 * 15));
  EXPECT_FALSE(ai.IsRoutineRunning("Patrol"));
  // Ending the patrol moves the NPC's post to the last waypoint; StandWatch then holds it there
  // rather than at the place where it spawned.
  EXPECT_NEAR(glm::distance(ai.startPosition, glm::vec3(6, 0, 14)), 0.0f, 1e-4f);
  Run(4.0f);
  // The NPC may halt up to pickNextDestDist short of its post, so it is not expected exactly on
  // the waypoint.
  EXPECT_LT(glm::distance(ai.transform().Position(), glm::vec3(6, 0, 14)), ai.pickNextDestDist + 0.5f);
  EXPECT_EQ(AnimState(ai), AI::kAnimIdle);
}

TEST_F(AiBehaviourTest, AnAttackChasesBeyondShootingRangeThenStopsTurnsAndShootsWhenLinedUp) {
  // The yard starts 5 m in front of the player.
  BuildWorld({0.0f, 0.0f, 20.0f}, {20.0f, 30.0f});
  AI& ai = Npc({4, 0, 25}, 270.0f, Hostile());  // looking sideways, 25 m out
  platform::NpcWeapon& gun = *last.weapon;
  Bake();
  const glm::vec3 player{0.0f, 0.0f, 0.0f};
  bool ranWhileFar = false;
  bool shotWhileFar = false;
  bool turned = false;
  float errorAtShot = -1.0f;
  float walkedDuringShot = 0.0f;
  glm::vec3 atWindUp{0.0f};
  // Ends with the frame of the first shot, so the checks after the loop see the NPC as it was when
  // it fired.
  for (int frame = 0; frame < 60 * 12 && gun.shotsFired() == 0; ++frame) {
    engine.Frame();
    const float dist = glm::distance(ai.transform().Position(), player);
    // The half metre beyond shootRange keeps frames right at the boundary, where the NPC is
    // changing from chase to attack, out of the count.
    if (dist > ai.shootRange + 0.5f && AnimState(ai) == AI::kAnimRun) ranWhileFar = true;
    if (dist > ai.shootRange + 0.5f && gun.shotsFired() > 0) shotWhileFar = true;
    turned = turned || ai.turning;
    // attackFinished turns false when the wind-up begins, and only the first such position is
    // kept. The zero vector can mean "not recorded yet" because the yard starts 5 m from the
    // origin, so the NPC never stands there.
    if (!ai.attackFinished && atWindUp == glm::vec3(0.0f)) atWindUp = ai.transform().Position();
    if (gun.shotsFired() > 0) {
      errorAtShot = FacingError(ai, rig.body->transform().Position());
      walkedDuringShot = glm::distance(atWindUp, ai.transform().Position());
    }
  }
  ASSERT_EQ(gun.shotsFired(), 1);
  EXPECT_TRUE(ranWhileFar) << "a target beyond 15 m is chased at a run";
  EXPECT_FALSE(shotWhileFar);
  EXPECT_TRUE(turned);
  // errorAtShot starts at -1, so this fails if the loop ended without a shot being measured.
  EXPECT_GE(errorAtShot, 0.0f);
  EXPECT_LT(errorAtShot, ai.shootAngle);
  EXPECT_LT(walkedDuringShot, 0.2f) << "the NPC stands still for its shot";
  EXPECT_LE(glm::distance(ai.transform().Position(), player), ai.shootRange);
  EXPECT_EQ(AnimState(ai), AI::kAnimAttack);
  // attackTime is a moment on the game clock, not a duration: a shot at 5.0 s sets it to 7.0 s.
  EXPECT_FLOAT_EQ(ai.attackTime, gun.lastFireTime() + 2.0f);
  // The bullet flew and its streak shows, but nothing of the player was hit.
  EXPECT_TRUE(last.figure.tracer->activeSelf());
  EXPECT_NE(gun.lastHitObject(), rig.body);
}

TEST_F(AiBehaviourTest, AfterAShotTheNpcPausesAndChoosesNoMoveForTwoSeconds) {
  BuildWorld({0.0f, 0.0f, 20.0f}, {20.0f, 30.0f});
  AI& ai = Npc({0, 0, 12}, 180.0f, Hostile());  // within shooting range, facing the player
  platform::NpcWeapon& gun = *last.weapon;
  Bake();
  ASSERT_TRUE(RunUntil([&] { return gun.shotsFired() == 1; }, 60 * 6));
  const float first = gun.lastFireTime();
  ASSERT_TRUE(RunUntil([&] { return gun.shotsFired() == 2; }, 60 * 6));
  const float gap = gun.lastFireTime() - first;
  // After the shot: delayShootTime + a pause of shotDuration..shotDuration + 0.75;
  // then the next wind-up of delayShootTime.
  EXPECT_GE(gap, 2.0f * ai.delayShootTime + ai.shotDuration - 0.02f);
  // The upper bound adds the longest random pause, 0.75 s, and 0.35 s of slack for waits between
  // passes and whole frames.
  EXPECT_LE(gap, 2.0f * ai.delayShootTime + ai.shotDuration + 0.75f + 0.35f);

  // Right after the second shot the player goes far away and the NPC's post is
  // moved: it drops the player, but chooses no move until 2 s after the shot.
  const float shot = gun.lastFireTime();
  const glm::vec3 standing = ai.transform().Position();
  // The new post is about 8.5 m from where the NPC stands, which gives it a reason to walk as soon
  // as it may choose a move again. Without it, standing still would prove nothing.
  ai.startPosition = standing + glm::vec3(6.0f, 0.0f, 6.0f);
  MovePlayer({0.0f, 0.0f, -300.0f});
  float movedEarly = 0.0f;
  // Stops 0.05 s short of the two seconds so that the frame in which the NPC may move again is not
  // measured.
  while (Now() < shot + 1.95f) {
    engine.Frame();
    movedEarly = std::max(movedEarly, glm::distance(ai.transform().Position(), standing));
  }
  EXPECT_LT(movedEarly, 0.05f);
  EXPECT_FALSE(ai.target);
  Run(2.0f);
  EXPECT_GT(glm::distance(ai.transform().Position(), standing), 0.5f);
  // Being nearer to the new post shows that the NPC walked towards it and did not merely drift.
  EXPECT_LT(glm::distance(ai.transform().Position(), ai.startPosition), glm::distance(standing, ai.startPosition));
}

TEST_F(AiBehaviourTest, AnAttackPassInTheFirstSecondAfterTheSceneLoadsWaitsASecond) {
  struct Case {
    float spawnAt;   // seconds after the scene loaded
    float earliest;  // the first attack pass comes no sooner than this after the spawn routine ends
    float latest;
  };
  BuildWorld();
  Bake();
  // Both cases share one world and one clock, so they must stay in order of rising spawnAt. The
  // NPC spawned at 0 s waits about a second before its first pass; the one spawned at 2 s is past
  // the first second and passes almost at once.
  for (const Case c : {Case{0.0f, 0.95f, 1.1f}, Case{2.0f, 0.0f, 0.05f}}) {
    SCOPED_TRACE(c.spawnAt);
    RunUntil([&] { return Now() >= c.spawnAt; });
    AI& ai = Npc({0, 0, 20}, 180.0f, Hostile());
    ai.huntPlayer = true;
    ai.alertSnds = GameClips::Shared().voiceAlerts;
    ASSERT_TRUE(RunUntil([&] { return ai.IsRoutineRunning("AttackTarget"); }, 120));
    // Timed from the start of the attack routine, not from the spawn, so the length of the spawn
    // routine does not count.
    const float started = Now();
    // The alert call is the pass's first act: it tells when the pass ran.
    ASSERT_TRUE(RunUntil([&] { return ai.alertTaunt; }, 180));
    EXPECT_GE(Now() - started, c.earliest);
    EXPECT_LE(Now() - started, c.latest);
  }
}

TEST_F(AiBehaviourTest, ATargetLostFromSightIsSearchedForSixSecondsThenGivenUp) {
  // The NPCs' ground lies 20 to 40 m out, a wall can come up at 15 m.
  BuildWorld({0.0f, 0.0f, 30.0f}, {20.0f, 20.0f});
  AI& ai = Npc({0, 0, 25}, 180.0f, Hostile());
  ai.alertSnds = GameClips::Shared().voiceAlerts;
  // The wall stands at 15 m, short of the NPCs' ground, which begins at 20 m: it cuts the line of
  // sight without standing in the NPC's way.
  platform::GameObject& wall = Wall({0, 0, 15}, {30.0f, 6.0f, 1.0f});
  wall.SetActive(false);
  Bake();
  ASSERT_TRUE(RunUntil([&] { return ai.targetVisible && ai.alertTaunt; }, 60 * 5));
  Run(1.0f);
  wall.SetActive(true);
  float lastSeen = Now();
  // Each frame that still sees the target moves lastSeen and with it the end of the loop, so the
  // 5.4 s count from the last sighting and not from the moment the wall comes up. The further 1.0
  // s makes 6.4 s, past the six-second limit.
  while (Now() < lastSeen + 5.4f) {
    engine.Frame();
    if (ai.targetVisible) lastSeen = Now();
  }
  EXPECT_FALSE(ai.targetVisible);
  EXPECT_TRUE(ai.alertTaunt) << "still searching 5.4 s after the last sighting";
  // timeout is the clock time at which the search ends, so it lies ahead of Now() while searching
  // and behind it afterwards.
  EXPECT_GT(ai.timeout, Now());
  Run(1.0f);
  EXPECT_FALSE(ai.alertTaunt) << "given up 6 s after the last sighting";
  EXPECT_FALSE(ai.heardPlayer);
  EXPECT_LE(ai.timeout, Now());
}

TEST_F(AiBehaviourTest, AFollowerRunsWhenFarWalksTwoSecondsAfterItsLastRunAndStopsClose) {
  BuildWorld();
  NpcDef def;
  def.walkSpeed = 1.0f;
  def.runSpeed = 4.0f;
  AI& ai = Npc({0, 0, 12}, 180.0f, def);  // 12 m from the player
  ai.followPlayer = true;
  Bake();
  auto toPlayer = [&] { return glm::distance(ai.transform().Position(), rig.root->transform().Position()); };
  Run(0.6f);
  EXPECT_FLOAT_EQ(ai.speedAmt, ai.runSpeed) << "more than 5 m off it runs";
  EXPECT_EQ(AnimState(ai), AI::kAnimRun);
  // Within 2.5 m it stops and stands.
  ASSERT_TRUE(RunUntil([&] { return ai.speedAmt == 0.0f; }, 600));
  EXPECT_LE(toPlayer(), ai.pickNextDestDist + 0.1f);
  Run(0.5f);
  EXPECT_EQ(AnimState(ai), AI::kAnimIdle);
  // A negative step interval means no footsteps are due.
  EXPECT_FLOAT_EQ(ai.stepInterval, -1.0f);

  // 4 m off, 2 s after its last run: it walks.
  Run(2.0f);
  // With the 0.5 s above, the NPC has stood for 2.5 s, so its last run is more than two seconds
  // old. At 4 m the player is beyond the 2.5 m stopping distance but within the 5 m running
  // distance, which leaves walking.
  MovePlayer(ai.transform().Position() + glm::vec3(0.0f, 0.0f, -4.0f));
  Run(0.4f);
  EXPECT_FLOAT_EQ(ai.speedAmt, ai.walkSpeed);
  EXPECT_EQ(AnimState(ai), AI::kAnimWalk);
  // 8 m off: it runs again.
  MovePlayer(ai.transform().Position() + glm::vec3(0.0f, 0.0f, -8.0f));
  Run(0.4f);
  EXPECT_FLOAT_EQ(ai.speedAmt, ai.runSpeed);
  // lastRunTime is renewed while the NPC runs, so it can lag the clock by no more than the wait
  // between passes.
  EXPECT_GT(ai.lastRunTime, Now() - 0.35f);
}

TEST_F(AiBehaviourTest, StandingWatchPassesEveryFrameFromTheFirstInitializeAnimUntilTheNext) {
  BuildWorld();
  AI& ai = Npc({0, 0, 10});
  Bake();
  Run(1.0f);
  // Each pass sets the range in use afresh: a spoiled value shows whether a pass ran.
  auto passesInFrames = [&](int frames) {
    int passes = 0;
    for (int i = 0; i < frames; ++i) {
      // Spoiled again before every frame, so a pass in one frame cannot be counted in the next.
      // The result is the number of frames in which a pass ran.
      ai.attackRangeAmt = -1.0f;
      engine.Frame();
      passes += ai.attackRangeAmt > 0.0f ? 1 : 0;
    }
    return passes;
  };
  EXPECT_FALSE(ai.animInit);
  // Twelve frames are shorter than the usual wait between passes, so at most one pass falls among
  // them.
  EXPECT_LE(passesInFrames(12), 1);
  ai.InitializeAnim();
  EXPECT_TRUE(ai.animInit);
  Run(0.35f);  // the pass wait under way ends
  EXPECT_EQ(passesInFrames(12), 12);
  ai.InitializeAnim();
  EXPECT_FALSE(ai.animInit);
  // Clearing animInit also takes effect only once a pass has come round, so the same settling time
  // is needed before counting.
  Run(0.35f);
  EXPECT_LE(passesInFrames(12), 1);
  ai.InitializeAnim();
  EXPECT_FALSE(ai.animInit) << "only the first call in the NPC's life sets it";
}

TEST_F(AiBehaviourTest, ThePlayerCommandsAFollowerToFollowAndStayAndGetsAJokeOnThe34thUseInARow) {
  BuildWorld();
  AI& ai = Npc({1, 0, 6}, 0.0f);
  ai.followOnUse = true;
  Bake();
  Run(1.0f);
  ai.CommandNPC();
  EXPECT_TRUE(ai.followPlayer);
  EXPECT_TRUE(ai.turning) << "it turns to face the player";
  EXPECT_EQ(ai.vocalFx->OneShotCount(), 1);
  Run(0.6f);
  ai.CommandNPC();
  EXPECT_FALSE(ai.followPlayer);
  EXPECT_NEAR(glm::distance(ai.startPosition, ai.transform().Position()), 0.0f, 1e-4f);
  // The wait breaks the row, so the two commands above do not count towards the 34. If they did,
  // the joke would come at the 32nd use of the loop and the check at 33 would fail.
  Run(3.0f);
  const float before = ai.jokePlaying;
  for (int use = 1; use <= 34; ++use) {
    ai.CommandNPC();
    if (use == 33) {
      EXPECT_FLOAT_EQ(ai.jokePlaying, before);
    }
    engine.Frame();
  }
  EXPECT_GT(ai.jokePlaying, before);
  // The count starts over once the joke is told.
  EXPECT_EQ(ai.jokeCount, 0);
  // A faction-2 NPC does not take orders.
  ai.factionNum = 2;
  // The run of uses may have left the NPC following or staying, so the test compares with the
  // state before the command instead of a fixed value.
  const bool following = ai.followPlayer;
  Run(1.0f);
  ai.CommandNPC();
  EXPECT_EQ(ai.followPlayer, following);
}

TEST_F(AiBehaviourTest, FootstepsSoundWhileTheNpcWalksAndStopWhenItStands) {
  BuildWorld();
  AI& ai = Npc({0, 0, 10});
  Bake();
  Run(1.0f);
  ASSERT_TRUE(ai.footstepsFx);
  const platform::AudioSourceDef& steps = ai.footstepsFx->settings();
  EXPECT_FLOAT_EQ(steps.spatialBlend, 1.0f);
  // Fading like every other placed sound: 1 / distance from a metre out.
  EXPECT_EQ(steps.rolloff, platform::AudioRolloffMode::Logarithmic);
  EXPECT_FLOAT_EQ(steps.minDistance, 1.0f);
  EXPECT_FLOAT_EQ(steps.maxDistance, ai.soundMaxDistance);
  EXPECT_FLOAT_EQ(steps.dopplerLevel, 0.0f);
  EXPECT_EQ(ai.footstepsFx->OneShotCount(), 0) << "standing at its post";

  ai.GoToPosition({0.0f, 0.0f, 22.0f}, false);  // a new post, walked to
  int stepsHeard = 0;
  for (int frame = 0; frame < 60; ++frame) {
    engine.Frame();
    // OneShotCount gives the sounds playing now, not a running total, and it can be back at 0
    // between two steps; hence the maximum over the frames.
    stepsHeard = std::max(stepsHeard, ai.footstepsFx->OneShotCount());
  }
  EXPECT_GT(stepsHeard, 0);
  EXPECT_FLOAT_EQ(ai.stepInterval, ai.walkStepTime);
  ASSERT_TRUE(RunUntil([&] { return ai.stepInterval < 0.0f; }, 600));
  // Gives the last footstep time to ring out before silence is expected.
  Run(0.5f);
  EXPECT_EQ(ai.footstepsFx->OneShotCount(), 0);
}

TEST_F(AiBehaviourTest, TheDebugShapesDrawOnlyWhenSwitchedOn) {
  BuildWorld();
  AI& ai = Npc({0, 0, 10});
  Bake();
  Run(0.5f);
  EXPECT_TRUE(ai.drawDebugGizmos) << "the game's NPCs show their shapes whenever the engine draws them";
  engine.Frame();
  EXPECT_TRUE(engine.debugShapes().spheres().empty()) << "the engine's debug drawing is off";
  engine.SetDebugDrawEnabled(true);
  ai.drawDebugGizmos = false;
  engine.Frame();
  // Other things may draw spheres too, so the NPC's own six are checked as a difference between
  // two frames that differ only in its flag.
  const std::size_t spheresOff = engine.debugShapes().spheres().size();
  ai.drawDebugGizmos = true;
  engine.Frame();
  EXPECT_EQ(engine.debugShapes().spheres().size(), spheresOff + 6);
  const std::size_t linesWithout = engine.debugShapes().lines().size();
  // Set by hand, as this NPC has no reason to pick a target itself; the line count before and
  // after isolates the one line it adds.
  ai.target = rig.body;
  engine.Frame();
  EXPECT_EQ(engine.debugShapes().lines().size(), linesWithout + 1) << "a yellow line to the target";
}

}  // namespace
}  // namespace marksman::testing
