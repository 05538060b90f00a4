// The NPC's start, its factions and its sight and hearing of the player and of
// other NPCs.
#include "first_person/ai_fixture.h"

namespace marksman::testing {
namespace {

// The tests put the NPC in a known state, call CanSeeTarget by hand and read the flags it leaves.
// Where Hold has stopped the behaviour loops, what a test sets is still there when that call
// comes.
class AiPerceptionTest : public NpcFixture {
 protected:
  /// A hostile NPC 10 m in front of the player, looking at it, held still.
  AI& HeldHunter(float yaw = 180.0f, const glm::vec3& at = {0.0f, 0.0f, 10.0f}) {
    // The order matters: the world supplies the rig and the yard, the NPC has to stand on it
    // before Bake, and Hold waits for the NPC to settle on the mesh that Bake builds.
    BuildWorld();
    NpcDef def;
    def.faction = 2;
    def.hitsToDown = 5;
    AI& ai = Npc(at, yaw, def);
    Bake();
    Hold(ai);
    return ai;
  }
};

TEST_F(AiPerceptionTest, ARandomSpawnChanceOfOneKeepsTheNpcAndZeroRemovesIt) {
  struct Case {
    float chance;
    bool survives;
  };
  // Both cases share one world, and the surviving case goes first. The second NPC is added to the
  // same roster, which gives the two entries and one live NPC checked at the end.
  for (const Case c : {Case{1.0f, true}, Case{0.0f, false}}) {
    SCOPED_TRACE(c.chance);
    if (!roster) BuildWorld();
    AI& ai = Npc({0, 0, 10});
    // Set before any frame runs. In the first pass Bake below already runs one.
    ai.randomSpawnChance = c.chance;
    // The NPC may be destroyed during Run, after which `ai` would dangle. Only this reference may
    // be asked afterwards.
    platform::Ref<platform::GameObject> npc(ai.gameObject());
    if (!nav.hasMesh()) Bake();
    Run(0.5f);
    EXPECT_EQ(npc.alive(), c.survives);
  }
  // The removed NPC stays in the roster's list, as a reference to nothing.
  EXPECT_EQ(roster->Npcs.size(), 2u);
  EXPECT_EQ(roster->LiveCount(), 1);
}

TEST_F(AiPerceptionTest, AFactionOneNpcIgnoresThePlayerUntilThePlayerAttacksIt) {
  BuildWorld();
  AI& ai = Npc({0, 0, 10}, 180.0f);
  Bake();
  Hold(ai);
  // Without a fresh shot there would be nothing to hear, and the check that the NPC ignores it
  // would prove nothing.
  PlayerShotNow();
  ai.CanSeeTarget();
  EXPECT_FALSE(ai.heardPlayer);
  EXPECT_FALSE(ai.target);
  EXPECT_FALSE(roster->FindClosestTarget(ai.gameObject(), ai, ai.transform().Position(), 30.0f, ai.factionNum));

  ASSERT_TRUE(ShootNpc(ai));
  EXPECT_TRUE(ai.playerAttacked);
  EXPECT_TRUE(ai.damaged);
  EXPECT_EQ(ai.target.get(), rig.body);
  // Exact equality holds because no frame has run since the shot, so the clock has not moved.
  EXPECT_FLOAT_EQ(ai.attackedTime, Now());
  // Still the same frame: the very shot that was ignored above is heard now, so the attack alone
  // makes the difference.
  ai.CanSeeTarget();
  EXPECT_TRUE(ai.heardPlayer) << "an attacked NPC hears the player's shot";
}

TEST_F(AiPerceptionTest, AHunterJoinsFactionTwoWithAnAttackRangeOf2048AndGoesForThePlayer) {
  BuildWorld();
  // Yaw 0 turns the NPC's back to the player, so the target must come from the hunting flag and
  // not from a lucky look.
  AI& ai = Npc({0, 0, 20}, 0.0f);
  // Set before Bake, whose frame may already start the NPC.
  ai.huntPlayer = true;
  Bake();
  Run(0.5f);
  EXPECT_EQ(ai.factionNum, 2);
  EXPECT_FLOAT_EQ(ai.attackRange, 2048.0f);
  EXPECT_EQ(ai.target.get(), rig.body);
  EXPECT_TRUE(ai.IsRoutineRunning("AttackTarget"));
  EXPECT_FALSE(ai.IsRoutineRunning("StandWatch"));
  const float before = ai.transform().Position().z;
  Run(1.5f);
  EXPECT_LT(ai.transform().Position().z, before - 2.0f) << "it runs at the player";
}

TEST_F(AiPerceptionTest, TheNpcHearsASoundingShotButNotASilentOneNorOneSoonAfterADrop) {
  AI& ai = HeldHunter();
  platform::WeaponUnit& unit = Unit();
  // A second pointer to the clip, because the silent case overwrites the weapon's own with null.
  const platform::AudioClipPtr sound = unit.fireSound;
  struct Case {
    const char* what;
    bool silent;
    float dropAgo;  // seconds since the player let go of a carried object
    float shotAgo;
    float listenRange;
    bool heard;
  };
  // Each case changes one thing against the first. They place the end of the deafness after a drop
  // between 2.4 and 3 s, and the end of a shot's audibility between 1.5 and 2.5 s. The NPC stands
  // 10 m away, inside a range of 30 but outside 5.
  const Case cases[] = {
      {"a shot now", false, 100.0f, 0.0f, 30.0f, true},
      {"a silent weapon", true, 100.0f, 0.0f, 30.0f, false},
      {"a drop 1 s ago", false, 1.0f, 0.0f, 30.0f, false},
      {"a drop 2.4 s ago", false, 2.4f, 0.0f, 30.0f, false},
      {"a drop 3 s ago", false, 3.0f, 0.0f, 30.0f, true},
      {"a shot 1.5 s ago", false, 100.0f, 1.5f, 30.0f, true},
      {"a shot 2.5 s ago", false, 100.0f, 2.5f, 30.0f, false},
      {"out of hearing", false, 100.0f, 0.0f, 5.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One NPC serves all the cases, so the result of the case before is wiped first. Otherwise a
    // player heard once would count as heard again.
    ai.heardPlayer = false;
    ai.target.reset();
    ai.timeout = 0.0f;
    ai.listenRange = c.listenRange;
    unit.fireSound = c.silent ? nullptr : sound;
    // No frame runs inside the loop, so Now() stays the same and the ages are exact.
    roster->playerDropTime = Now() - c.dropAgo;
    unit.releaseTimer = Now() - c.shotAgo;
    ai.CanSeeTarget();
    EXPECT_EQ(ai.heardPlayer, c.heard);
    EXPECT_EQ(ai.target.get() == rig.body, c.heard);
    if (c.heard) {
      EXPECT_FLOAT_EQ(ai.timeout, Now() + 6.0f);
      EXPECT_FLOAT_EQ(ai.targetEyeHeight, 0.25f * Mover().capsule->height());
    }
  }
  unit.fireSound = sound;
}

TEST_F(AiPerceptionTest, TheRosterNotesWhenThePlayerLetsGoOfACarriedObject) {
  BuildWorld();
  Bake();
  Mover().holdingObject = true;
  Run(0.5f);
  // The starting value of -16 lies far enough before time zero that no drop seems recent at the
  // start. It stays while the object is held; only letting go stamps the time.
  EXPECT_FLOAT_EQ(roster->playerDropTime, -16.0f);
  Mover().holdingObject = false;
  engine.Frame();
  EXPECT_FLOAT_EQ(roster->playerDropTime, Now());
}

TEST_F(AiPerceptionTest, APlayerBehindTheNpcIsUnseenUnlessSprintingHeardOrJustAttacking) {
  AI& ai = HeldHunter(0.0f);  // looking away from the player
  struct Case {
    const char* what;
    bool sprint;
    bool heard;
    float attackedAgo;
    bool seen;
  };
  // The last two cases bracket how long an attack lets the NPC notice a player behind it: 3 s is
  // inside, 7 s outside.
  const Case cases[] = {
      {"standing behind", false, false, 100.0f, false},
      {"sprinting", true, false, 100.0f, true},
      {"heard", false, true, 100.0f, true},
      {"attacked 3 s ago", false, false, 3.0f, true},
      {"attacked 7 s ago", false, false, 7.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mover().sprint = c.sprint;
    ai.heardPlayer = c.heard;
    ai.attackedTime = Now() - c.attackedAgo;
    ai.timeout = 0.0f;
    // The target is given by hand, so only the sight check is tested and not how a target is
    // found.
    ai.target = rig.body;
    ai.targetEyeHeight = 0.5f;
    ai.CanSeeTarget();
    EXPECT_EQ(ai.targetVisible, c.seen);
    EXPECT_EQ(ai.playerIsBehind, !c.seen);
  }
  Mover().sprint = false;
  // Turned round, the same player is in plain view.
  ai.heardPlayer = false;
  // Clears the last excuse for noticing a player behind, so the turn below is the only reason left
  // to see it.
  ai.attackedTime = -16.0f;
  ai.transform().SetRotation(platform::QuatFromEuler({0.0f, 180.0f, 0.0f}));
  ai.CanSeeTarget();
  EXPECT_TRUE(ai.targetVisible);
}

TEST_F(AiPerceptionTest, ALeaningPlayerIsAimedAtThroughTheLeanPointOnlyAfterAnAttackOrBeingHeard) {
  AI& ai = HeldHunter();
  ASSERT_NE(ai.leanObject(), nullptr);
  Mover().leanPos = 0.5f;
  struct Case {
    const char* what;
    float attackedAgo;
    bool heard;
    bool lean;
  };
  const Case cases[] = {
      {"neither", 100.0f, false, false},
      {"attacked 2 s ago", 2.0f, false, true},
      {"heard", 100.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Back to the body for each case, since a case that leans leaves the lean object as the
    // target.
    ai.target = rig.body;
    ai.targetEyeHeight = 0.5f;
    ai.attackedTime = Now() - c.attackedAgo;
    ai.heardPlayer = c.heard;
    ai.CanSeeTarget();
    EXPECT_EQ(ai.target.get() == ai.leanObject(), c.lean);
    EXPECT_EQ(ai.pursueTarget, c.lean);
    EXPECT_TRUE(ai.targetVisible);
  }
  // Standing straight again, the player's body is the target once more.
  Mover().leanPos = 0.0f;
  // The lean is the only input changed since the "heard" case, so it alone decides which object is
  // aimed at.
  ai.CanSeeTarget();
  EXPECT_EQ(ai.target.get(), rig.body);
  // The 0.5 set by hand has been replaced by a quarter of the capsule's height, so CanSeeTarget
  // restores the eye height along with the body.
  EXPECT_FLOAT_EQ(ai.targetEyeHeight, 0.25f * Mover().capsule->height());
}

TEST_F(AiPerceptionTest, SightEndsAtTheAttackRangeAndReachesSixTimesFartherForSixSecondsAfterAnAttack) {
  // The NPCs' ground lies 35 to 55 m out: nowhere on it is the player within 30 m.
  BuildWorld({0.0f, 0.0f, 45.0f}, {20.0f, 20.0f});
  NpcDef def;
  def.faction = 2;
  def.hitsToDown = 5;
  AI& ai = Npc({0, 0, 45}, 180.0f, def);
  Bake();
  Run(2.0f);
  // Given by hand: at 45 m the player is beyond the normal range of 30 m.
  ai.target = rig.body;
  ai.targetEyeHeight = 0.5f;
  ai.CanSeeTarget();
  EXPECT_FALSE(ai.targetVisible);
  EXPECT_TRUE(ai.sightBlocked);

  ASSERT_TRUE(ShootNpc(ai));
  const float attacked = Now();
  bool seen = false;
  float maxRange = 0.0f;
  // Stops at 5.5 s, short of the six seconds, so the samples fall within the widened range.
  while (Now() < attacked + 5.5f) {
    engine.Frame();
    seen = seen || ai.targetVisible;
    maxRange = std::max(maxRange, ai.attackRangeAmt);
  }
  EXPECT_TRUE(seen);
  // Six times the normal 30 m.
  EXPECT_FLOAT_EQ(maxRange, 180.0f);
  EXPECT_EQ(ai.target.get(), rig.body);
  // Shows that the wider range made the player visible, not an NPC that had walked closer.
  EXPECT_GT(glm::distance(ai.transform().Position(), glm::vec3(0.0f)), 30.0f);
  // Once the six seconds are over, the next watch pass narrows the range again and
  // the player, still more than 30 m off, is out of sight.
  Hold(ai);
  RunUntil([&] { return Now() > attacked + 6.1f; });
  ai.target = rig.body;
  // The checks follow without a frame between, so they rely on the routine's first pass running
  // inside StartRoutine.
  ai.StartRoutine("StandWatch", ai.StandWatch());
  EXPECT_FLOAT_EQ(ai.attackRangeAmt, 30.0f);
  EXPECT_FALSE(ai.targetVisible);
  EXPECT_TRUE(ai.sightBlocked);
}

TEST_F(AiPerceptionTest, AFriendlyNpcDoesNotSeeAnEnemyThroughThePlayersBody) {
  // The NPCs stand at z = 10 and z = -10 with the player at the origin, exactly on the line
  // between them.
  BuildWorld();
  AI& friendly = Npc({0, 0, 10}, 180.0f);
  NpcDef hostile;
  hostile.faction = 2;
  AI& enemy = Npc({0, 0, -10}, 0.0f, hostile);
  Bake();
  Hold(friendly);
  Hold(enemy);
  auto look = [&] {
    // Hands over the target before every look, so the outcome of the last look cannot carry over.
    friendly.NpcTakeTarget(enemy.gameObject(), &enemy, enemy.eyeHeight, {});
    friendly.CanSeeTarget();
    return friendly.targetVisible;
  };
  EXPECT_FALSE(look()) << "the player stands in the line of sight";
  MovePlayer({3.0f, 0.0f, 0.0f});
  EXPECT_TRUE(look());
  // The sight ray has to end on the other NPC, not merely miss the player.
  EXPECT_EQ(friendly.attackHit.gameObject().name(), "NPC");
  MovePlayer({0.0f, 0.0f, 0.0f});
  friendly.playerAttacked = true;
  EXPECT_TRUE(look()) << "once the player attacked it, the player is no shield";
}

TEST_F(AiPerceptionTest, ABlockedTargetIsHeardWhileItFights) {
  BuildWorld();
  AI& guard = Npc({-3, 0, 10}, 180.0f);
  NpcDef hostile;
  hostile.faction = 2;
  AI& enemy = Npc({3, 0, 10}, 0.0f, hostile);
  // The wall fills x from -0.25 to 0.25 and z from 8 to 12, across the line between the NPCs at x
  // = -3 and x = 3. It goes up before Bake so that the mesh takes account of it.
  Wall({0, 0, 10}, {0.5f, 3.0f, 4.0f});
  Bake();
  Hold(guard);
  Hold(enemy);
  guard.NpcTakeTarget(enemy.gameObject(), &enemy, enemy.eyeHeight, {});
  guard.CanSeeTarget();
  EXPECT_FALSE(guard.targetVisible);
  EXPECT_FALSE(guard.heardTarget);
  enemy.attackTime = Now() + 2.0f;  // it has just fired
  guard.CanSeeTarget();
  EXPECT_FALSE(guard.targetVisible);
  // Hearing does not lift the block: the target stays unseen, but the guard gets the same six
  // seconds as after a heard player's shot.
  EXPECT_TRUE(guard.heardTarget);
  EXPECT_FLOAT_EQ(guard.timeout, Now() + 6.0f);
}

TEST_F(AiPerceptionTest, ATargetSwitchedOffIsDropped) {
  BuildWorld();
  // Yaw 90 looks along +X and 270 along -X, so the two face each other and the first look
  // succeeds.
  AI& guard = Npc({-3, 0, 10}, 90.0f);
  NpcDef hostile;
  hostile.faction = 2;
  AI& enemy = Npc({3, 0, 10}, 270.0f, hostile);
  Bake();
  Hold(guard);
  Hold(enemy);
  guard.NpcTakeTarget(enemy.gameObject(), &enemy, enemy.eyeHeight, {});
  guard.CanSeeTarget();
  EXPECT_TRUE(guard.targetVisible);
  // This switches off the AI component while its game object lives on. The target reference is not
  // dead, so CanSeeTarget has to notice the change itself.
  enemy.SetEnabled(false);
  guard.CanSeeTarget();
  EXPECT_FALSE(guard.target);
  EXPECT_FALSE(guard.TargetAIComponent);
  EXPECT_FALSE(guard.targetVisible);
}

TEST_F(AiPerceptionTest, NothingIsSeenInTheFirstSecondAfterSpawning) {
  NpcDef hostile;
  hostile.faction = 2;
  BuildWorld();
  AI& ai = Npc({0, 0, 10}, 180.0f, hostile);
  Bake();
  // Hold would wait out the very second under test, so this stops at the first frame with a spawn
  // time.
  ASSERT_TRUE(RunUntil([&] { return ai.spawnTime > 0.0f; }));
  PlayerShotNow();
  ai.CanSeeTarget();
  EXPECT_FALSE(ai.heardPlayer);
  RunUntil([&] { return Now() > ai.spawnTime + 1.0f; });
  // A fresh shot, so that the age of the first one plays no part in the result.
  PlayerShotNow();
  ai.CanSeeTarget();
  EXPECT_TRUE(ai.heardPlayer);
}

TEST_F(AiPerceptionTest, AnNpcThatCannotReachTheMeshSaysSoAndStaysInactive) {
  BuildWorld();
  // The yard is 40 m long around z = 10 and ends at z = 30. Bake still succeeds, because the yard
  // alone gives it a mesh.
  AI& ai = Npc({0, 0, 80});  // 50 m beyond the yard
  Bake();
  Run(1.0f);
  EXPECT_TRUE(ai.inactive());
  EXPECT_TRUE(LogHas("NPC can't find Navmesh:"));
  EXPECT_FALSE(ai.IsRoutineRunning("StandWatch"));
  EXPECT_FALSE(ai.IsRoutineRunning("PlayFootSteps"));
}

}  // namespace
}  // namespace marksman::testing
