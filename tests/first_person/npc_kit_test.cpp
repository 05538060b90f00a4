// The kit's NPC pieces with the game's agent: hit points and the points they
// book, the NPC's gun, the roster's search and orders, spawn points.
#include "first_person/ai_fixture.h"
#include "platform/anim/animator.h"
#include "platform/fpkit/npc_spawn_point.h"

namespace marksman::testing {
namespace {

// Tests of single NPCs, made one by one through the fixture's Npc(), which leaves the parts of the
// newest in last.
class NpcKitTest : public NpcFixture {
 protected:
  // By default an NPC is worth nothing and falls to one hit. Each hit it can take stands for 50
  // hit points, as the figures below show: 2 hits make 100, 5 make 250.
  static NpcDef Def(int faction, int points = 0, int hits = 1) {
    NpcDef def;
    def.faction = faction;
    def.points = points;
    def.hitsToDown = hits;
    return def;
  }
};

TEST_F(NpcKitTest, AShotgunBlastOnAnNpcIsOneHitThatBooksItsPointsOnceAndTheLastHitDownsIt) {
  BuildWorld();
  // A shotgun at the origin firing along +Z; its hits reach the NPCs once the roster has started.
  platform::WeaponUnit& shotgun = Gun(1, 8, 2.0f);
  AI& ai = Npc({0, 0, 10}, 180.0f, Def(1, 20, 2));
  // Taken from last straight after Npc(), since a further NPC would replace what last holds.
  platform::HealthComponent& health = *last.health;
  // A Ref can tell at the end whether the object still exists, which a plain reference could not.
  platform::Ref<platform::GameObject> npc(ai.gameObject());
  Bake();
  Run(1.5f);
  shotgun.viewObj = engine.CreateObject("View");
  shotgun.viewObj->transform().SetPosition({0.0f, 1.2f, 0.0f});

  ASSERT_EQ(shotgun.Fire(), platform::FireResult::Fired);
  EXPECT_GT(shotgun.lastShotHits(), 1) << "several pellets struck the NPC";
  // The pellets of one blast count together as one hit, so an NPC of 100 points is left with 50
  // and its 20 points are booked once.
  EXPECT_EQ(health.playerHits(), 1);
  EXPECT_FLOAT_EQ(health.hitPoints, 50.0f);
  EXPECT_EQ(Record(*director).C_Score, 20);
  EXPECT_TRUE(ai.playerAttacked);
  EXPECT_TRUE(ai.damaged);
  EXPECT_EQ(ai.target.get(), rig.body);
  Run(0.1f);
  EXPECT_TRUE(last.figure.animator->CurrentStateInfo().IsName("Stagger")) << "the hit it stands up to staggers it";

  Run(0.9f);
  // Loads the gun again, so that the result of Fire() does not hang on what the first shot left in
  // it.
  shotgun.bulletsLeft = 5;
  ASSERT_EQ(shotgun.Fire(), platform::FireResult::Fired);
  // The second hit books another 20 and takes the last 50 hit points, so the NPC falls on the hit
  // its definition names.
  EXPECT_EQ(Record(*director).C_Score, 40);
  EXPECT_TRUE(health.dead());
  // A fallen NPC must stop acting as well: the agent is off and none of its routines is left
  // running.
  EXPECT_FALSE(ai.enabled());
  EXPECT_EQ(ai.RunningRoutineCount(), 0);
  EXPECT_FALSE(ai.GetComponent<platform::CapsuleCollider>()->enabled()) << "the fallen body takes no more shots";
  Run(0.5f);
  EXPECT_TRUE(last.figure.animator->CurrentStateInfo().IsName("Dead"));

  // A further shot finds nothing to hit there and books nothing.
  shotgun.bulletsLeft = 5;
  shotgun.Fire();
  EXPECT_EQ(Record(*director).C_Score, 40);
  Run(3.0f);
  ASSERT_TRUE(npc.alive());
  // The body is switched off, not destroyed, so references to it stay good.
  EXPECT_FALSE(npc->activeSelf()) << "the body is cleared away after a while";
}

TEST_F(NpcKitTest, TheNpcGunShowsATracerSoundsAndHurtsTheNpcItHits) {
  BuildWorld();
  AI& shooter = Npc({-4, 0, 10}, 90.0f, Def(2));
  // A copy, because the next Npc() call writes the victim's parts into last.
  NpcParts shooterParts = last;
  AI& victim = Npc({4, 0, 10}, 0.0f, Def(1, 0, 5));
  platform::HealthComponent& victimHealth = *last.health;
  Bake();
  Hold(shooter);
  Hold(victim);
  platform::NpcWeapon& gun = *shooterParts.weapon;
  // Takes out the random spread, so the shot goes exactly where it is aimed.
  gun.inaccuracy = 0.0f;
  const glm::vec3 eye = shooter.transform().Position() + glm::vec3(0.0f, shooter.eyeHeight, 0.0f);
  // Fired from the shooter's eyes at a point 1.2 m above the victim's feet, 8 m away along x.
  const platform::RaycastHit* hit = gun.Fire(eye, victim.transform().Position() + glm::vec3(0.0f, 1.2f, 0.0f));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(&hit->gameObject(), &victim.gameObject());
  EXPECT_FLOAT_EQ(victimHealth.hitPoints, 250.0f - gun.damage);
  // Being hit sets the target by itself, without a search by the roster, and the flag for an
  // attack by the player stays clear.
  EXPECT_EQ(victim.target.get(), &shooter.gameObject()) << "the victim turns on the shooter";
  EXPECT_EQ(victim.TargetAIComponent.get(), &shooter);
  EXPECT_FALSE(victim.playerAttacked);
  EXPECT_GT(gun.audio->OneShotCount(), 0);

  platform::GameObject& tracer = *shooterParts.figure.tracer;
  EXPECT_TRUE(tracer.activeSelf());
  // The shot is traced from the eyes, but the streak is drawn from the muzzle, so its length is
  // the distance from the muzzle to the point that was hit.
  EXPECT_NEAR(tracer.transform().LocalScale().z, glm::distance(shooterParts.figure.muzzle->transform().Position(), hit->point),
              1e-3f);
  Run(0.1f);
  EXPECT_FALSE(tracer.activeSelf()) << "the streak is gone after a moment";
}

TEST_F(NpcKitTest, TheNpcGunNeverHitsThePlayer) {
  BuildWorld();
  AI& shooter = Npc({0, 0, 10}, 180.0f, Def(2));
  platform::NpcWeapon& gun = *last.weapon;
  Bake();
  Hold(shooter);
  gun.inaccuracy = 0.0f;
  const float hitPointsBefore = rig.status->hitPoints;
  // Aimed straight at the player at the origin, with no spread, so a miss cannot be put down to
  // chance.
  gun.Fire(shooter.transform().Position() + glm::vec3(0.0f, 1.5f, 0.0f), {0.0f, 1.0f, 0.0f});
  EXPECT_NE(gun.lastHitObject(), rig.body);
  EXPECT_FLOAT_EQ(rig.status->hitPoints, hitPointsBefore);
}

TEST_F(NpcKitTest, NpcShotsLeaveAProtectedNpcStandingForThePlayerToFinish) {
  BuildWorld();
  AI& shooter = Npc({-4, 0, 10}, 90.0f, Def(2));
  // Read before the victim is made, while last still holds the shooter's parts.
  platform::NpcWeapon& gun = *last.weapon;
  NpcDef guard = Def(1, 10, 1);
  guard.npcHitsCanDown = false;
  AI& victim = Npc({4, 0, 10}, 0.0f, guard);
  platform::HealthComponent& health = *last.health;
  Bake();
  Hold(shooter);
  gun.inaccuracy = 0.0f;
  // Four times what the victim has: 50 - 200 would be far below zero, yet the protected NPC is
  // held at 1 hit point.
  gun.damage = 200.0f;
  gun.Fire(shooter.transform().Position() + glm::vec3(0, 1.5f, 0), victim.transform().Position() + glm::vec3(0, 1.2f, 0));
  EXPECT_FLOAT_EQ(health.hitPoints, 1.0f);
  EXPECT_FALSE(health.dead());
  // The protection covers NPC shots only. The player's hit takes the last point and books the 10.
  ASSERT_TRUE(ShootNpc(victim));
  EXPECT_TRUE(health.dead());
  EXPECT_EQ(Record(*director).C_Score, 10);
}

// From the guard, the friend is 1 m off, the near enemy 5 m and the far one 10 m. The closest NPC
// of all is therefore on the guard's own side and must be passed over.
TEST_F(NpcKitTest, TheRosterFindsTheClosestEnemyThatIsUp) {
  BuildWorld();
  AI& guard = Npc({0, 0, 10}, 180.0f, Def(1));
  AI& friendNear = Npc({1, 0, 10}, 180.0f, Def(1));
  AI& farEnemy = Npc({0, 0, 20}, 180.0f, Def(2));
  AI& nearEnemy = Npc({-5, 0, 10}, 180.0f, Def(2, 0, 1));
  Bake();
  for (AI* a : {&guard, &friendNear, &farEnemy, &nearEnemy}) Hold(*a);
  const glm::vec3 at = guard.transform().Position();
  ASSERT_TRUE(roster->FindClosestTarget(guard.gameObject(), guard, at, 30.0f, guard.factionNum));
  EXPECT_EQ(guard.target.get(), &nearEnemy.gameObject());
  EXPECT_EQ(guard.TargetAIComponent.get(), &nearEnemy);
  EXPECT_FLOAT_EQ(guard.targetEyeHeight, nearEnemy.eyeHeight);

  ASSERT_TRUE(ShootNpc(nearEnemy));  // down: no longer a target
  ASSERT_TRUE(roster->FindClosestTarget(guard.gameObject(), guard, at, 30.0f, guard.factionNum));
  EXPECT_EQ(guard.target.get(), &farEnemy.gameObject());
  // Cleared first, so that the empty target below shows the failed search wrote nothing. At 8 m
  // the far enemy, 10 m off, is out of range.
  guard.target.reset();
  EXPECT_FALSE(roster->FindClosestTarget(guard.gameObject(), guard, at, 8.0f, guard.factionNum)) << "out of range";
  EXPECT_FALSE(guard.target);

  // A hostile NPC counts the player among its enemies, from nearer when the player crouches.
  farEnemy.target.reset();
  MovePlayer({0.0f, 0.0f, 5.0f});  // 15 m from the far enemy, 16.6 m from the guard's friend
  ASSERT_TRUE(roster->FindClosestTarget(farEnemy.gameObject(), farEnemy, farEnemy.transform().Position(), 30.0f, 2));
  EXPECT_EQ(farEnemy.target.get(), &guard.gameObject()) << "the guard at 10 m is nearer than the player";
  Mover().crouched = true;
  // With both guards switched off they no longer count as targets, and the player is the only
  // enemy left to find.
  guard.SetEnabled(false);
  friendNear.SetEnabled(false);
  farEnemy.target.reset();
  EXPECT_FALSE(roster->FindClosestTarget(farEnemy.gameObject(), farEnemy, farEnemy.transform().Position(), 30.0f, 2))
      << "a crouching player 15 m off is beyond 30 x 0.4 m";
  // Standing up restores the full 30 m, so the same player at the same 15 m is found again.
  Mover().crouched = false;
  ASSERT_TRUE(roster->FindClosestTarget(farEnemy.gameObject(), farEnemy, farEnemy.transform().Position(), 30.0f, 2));
  EXPECT_EQ(farEnemy.target.get(), rig.body);
  // The player's eye height is taken from the capsule: one 2 m high gives 0.5.
  EXPECT_FLOAT_EQ(farEnemy.targetEyeHeight, 0.25f * Mover().capsule->height());
}

TEST_F(NpcKitTest, TheRosterOrdersOnlyTheFollowersToAPosition) {
  BuildWorld();
  AI& follower = Npc({0, 0, 10});
  follower.followPlayer = true;
  AI& guard = Npc({3, 0, 10});
  Bake();
  Run(1.5f);
  // Returns how many NPCs took the order, here the follower alone.
  EXPECT_EQ(roster->MoveFollowingNpcs({5.0f, 0.0f, 20.0f}), 1);
  EXPECT_EQ(follower.startPosition, glm::vec3(5.0f, 0.0f, 20.0f));
  EXPECT_TRUE(follower.orderedMove);
  EXPECT_FALSE(guard.orderedMove);
  Run(4.0f);
  // The way is about 11.2 m, so being within 3 m after 4 s means it covered at least 8 m.
  EXPECT_LT(glm::distance(follower.transform().Position(), glm::vec3(5.0f, 0.0f, 20.0f)), 3.0f)
      << "an ordered move is run to the new post";
}

TEST_F(NpcKitTest, TheRosterSaysSoWhenThePlayerStandsWithinShootingRangeOfWalkableGround) {
  // Centre 20 less half the depth of 20 puts the near edge at z 10, inside the range.
  BuildWorld({0.0f, 0.0f, 20.0f}, {20.0f, 20.0f});  // its near edge 10 m from the player
  Bake();
  engine.Frame();
  EXPECT_TRUE(roster->playerWithinReach());
  EXPECT_TRUE(LogHas("NPCs could shoot the player"));
}

TEST_F(NpcKitTest, TheRosterIsQuietWhenThePlayerStandsOutOfShootingRange) {
  // The counterpart of the test above: the same yard 10 m further out, and the warning must stay
  // away.
  BuildWorld({0.0f, 0.0f, 30.0f}, {20.0f, 20.0f});  // its near edge 20 m from the player
  Bake();
  engine.Frame();
  EXPECT_FALSE(roster->playerWithinReach());
  EXPECT_FALSE(LogHas("NPCs could shoot the player"));
}

TEST_F(NpcKitTest, ASpawnPointMakesItsNpcsWithItsSettingsAndSendsThemOn) {
  BuildWorld();
  platform::GameObject& point = engine.CreateObject("Spawn");
  point.transform().SetPosition({-6.0f, 0.0f, 20.0f});
  platform::NpcSpawnPoint& spawner = point.AddComponent<platform::NpcSpawnPoint>();
  // Only a template. The spawn point makes its own NPCs from it, so none of this kind is up before
  // the first spawn.
  spawner.npcTemplate = NpcPrefab(Def(1), director);
  spawner.totalCount = 2;
  spawner.maxAlive = 2;
  spawner.interval = 1.0f;
  spawner.hasDestination = true;
  spawner.destination = {6.0f, 0.0f, 20.0f};
  Bake();
  Run(0.5f);
  ASSERT_EQ(spawner.spawnedCount(), 1);
  Run(1.0f);
  EXPECT_EQ(spawner.spawnedCount(), 2);
  // Another 2 s would be time for more at one a second, so the count of 2 shows the limit at work.
  Run(2.0f);
  EXPECT_EQ(spawner.spawnedCount(), 2) << "it stops at its total";
  EXPECT_EQ(spawner.AliveCount(), 2);
  int arrivedOrGoing = 0;
  for (const platform::Ref<platform::NpcAgent>& ref : roster->Npcs) {
    AI* ai = dynamic_cast<AI*>(ref.get());
    ASSERT_NE(ai, nullptr);
    EXPECT_TRUE(ai->spawned);
    EXPECT_EQ(ai->startPosition, spawner.destination);
    // The NPCs start at x -6, so passing -4 means at least 2 m of the way to the destination.
    arrivedOrGoing += ai->transform().Position().x > -4.0f ? 1 : 0;
  }
  EXPECT_EQ(arrivedOrGoing, 2);

  // A hunting spawn point's NPC joins faction 2 and goes for the player.
  spawner.settings.huntPlayer = true;
  // A direct call still makes an NPC although the total of 2 has been reached; the limit holds
  // back only the timed spawning.
  AI* hunter = dynamic_cast<AI*>(spawner.Spawn());
  ASSERT_NE(hunter, nullptr);
  Run(0.3f);
  // The template says faction 1, so the spawn point's setting has overruled it.
  EXPECT_EQ(hunter->factionNum, 2);
  EXPECT_TRUE(hunter->IsRoutineRunning("AttackTarget"));

  // Without a template Spawn() gives null and logs the reason.
  spawner.npcTemplate.reset();
  EXPECT_EQ(spawner.Spawn(), nullptr);
  EXPECT_TRUE(LogHas("has no NPC template"));
}

TEST_F(NpcKitTest, ASpawnPointRouteIsPatrolled) {
  BuildWorld();
  platform::GameObject& routeObject = engine.CreateObject("Route");
  platform::WaypointSet& route = routeObject.AddComponent<platform::WaypointSet>();
  route.AddWaypoint({-5.0f, 0.0f, 15.0f});
  route.AddWaypoint({5.0f, 0.0f, 15.0f});
  platform::GameObject& point = engine.CreateObject("Spawn");
  point.transform().SetPosition({0.0f, 0.0f, 20.0f});
  platform::NpcSpawnPoint& spawner = point.AddComponent<platform::NpcSpawnPoint>();
  spawner.npcTemplate = NpcPrefab(Def(1), director);
  spawner.settings.waypointSet = route;
  spawner.settings.firstWaypoint = 2;
  // Keeps the spawn point from acting by itself, so the NPC checked is the one from the call
  // below.
  spawner.spawnOnStart = false;
  Bake();
  AI* ai = dynamic_cast<AI*>(spawner.Spawn());
  ASSERT_NE(ai, nullptr);
  Run(0.5f);
  EXPECT_TRUE(ai->IsRoutineRunning("Patrol"));
  // firstWaypoint counts from 1 while Waypoint() counts from 0, so a setting of 2 leads to
  // Waypoint(1), the point at x 5.
  EXPECT_EQ(ai->curWayPoint.get(), route.Waypoint(1));
}

}  // namespace
}  // namespace marksman::testing
