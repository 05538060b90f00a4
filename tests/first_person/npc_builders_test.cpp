// The NPC groups a level places: their yards and the check that keeps the
// shooting position out of the NPCs' reach, the groups at play, and the
// level data that describes them.
#include <nlohmann/json.hpp>

#include "first_person/ai_fixture.h"
#include "level_play/level_catalog.h"

namespace marksman::testing {
namespace {

// Tests of whole groups made by BuildNpcGroup. The builder supplies the yard and the roster here,
// so the tests call BuildPlayer, not the fixture's own world.
class NpcBuildersTest : public NpcFixture {
 protected:
  /// The player rig at the origin and the level director, without a yard of the fixture's own.
  void BuildPlayer() { BuildLevel(); }
  // Builds into the active scene with the fixture's director, so BuildPlayer has to come first.
  // The shooting position defaults to the origin, where the rig stands.
  NpcGroupResult Group(const NpcGroupDef& group, const glm::vec3& shootingPosition = {0.0f, 0.0f, 0.0f},
                       platform::Transform* parent = nullptr) {
    return BuildNpcGroup(engine.scenes().ActiveScene(), group, shootingPosition, director, parent);
  }
  // Leaves the yard unset, so the group stands on the rectangle that YardOf draws round its posts,
  // 4 m wider on each side.
  static NpcGroupDef Guards(std::vector<NpcPost> posts, int points = 30, int hits = 2) {
    NpcGroupDef group;
    group.kind = NpcGroupKind::Guards;
    group.posts = std::move(posts);
    group.points = points;
    group.hits = hits;
    return group;
  }
  // Measures from the origin, which is where the player stands in these tests, and not from the
  // rig itself. An empty list gives 1e9.
  static float MinDistanceToPlayer(const std::vector<AI*>& npcs) {
    float best = 1e9f;
    for (const AI* ai : npcs) best = std::min(best, glm::length(ai->transform().Position()));
    return best;
  }
};

TEST(NpcYardCheck, TheShootingPositionMustStandOutOfShootingRangeOfEveryYard) {
  // Covers x from -10 to 10 and z from 30 to 50.
  const NpcYardDef yard{{0.0f, 0.0f, 40.0f}, {20.0f, 20.0f}};  // its near edge at z = 30
  struct Case {
    glm::vec3 shootingPosition;
    bool ok;
  };
  // The limit is 16 m and lies on the refused side: z 13.9 leaves 30 - 13.9 = 16.1 m and passes, z
  // 14 leaves exactly 16 and fails. From (25, 0, 45) only x is outside the yard, by 25 - 10 = 15
  // m. The tower stands over the yard, so its whole distance is height, which shows that height
  // counts.
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, true},      // 30 m off
      {{0.0f, 0.0f, 13.9f}, true},     // 16.1 m
      {{0.0f, 0.0f, 14.0f}, false},    // 16 m: not more than the range and its margin
      {{25.0f, 0.0f, 45.0f}, false},   // 15 m off the side
      {{0.0f, 0.0f, 35.0f}, false},    // on the yard
      {{0.0f, 20.0f, 40.0f}, true},    // on a tower 20 m above it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shootingPosition.z);
    // An empty string means the position is accepted; otherwise the text gives the reason.
    const std::string problem = CheckShootingPosition(yard, c.shootingPosition);
    EXPECT_EQ(problem.empty(), c.ok) << problem;
    if (!c.ok) {
      EXPECT_NE(problem.find("out of their shooting range"), std::string::npos);
    }
  }
}

// The points span 10 m in x and in z. With 4 m added on each side that makes 10 + 2 * 4 = 18,
// round the middle point (0, 35).
TEST(NpcYardCheck, AGroupWithoutAYardStandsOnTheRectangleRoundItsPoints) {
  NpcGroupDef group;
  group.kind = NpcGroupKind::Patrol;
  group.route = {{-5.0f, 0.0f, 30.0f}, {5.0f, 0.0f, 40.0f}};
  const NpcYardDef yard = YardOf(group);
  EXPECT_EQ(yard.centre, glm::vec3(0.0f, 0.0f, 35.0f));
  EXPECT_EQ(yard.size, glm::vec2(18.0f, 18.0f));
}

// A single post gives an 8 x 8 m yard, so its near edge is at 18 - 4 = 14 m, under the 16 m limit.
// The refusal must come before anything is set up: no NPCs, no yard and no roster object in the
// scene.
TEST_F(NpcBuildersTest, AGroupWithinReachOfTheShootingPositionIsLeftOutWithAClearError) {
  BuildPlayer();
  const NpcGroupResult result = Group(Guards({{{0.0f, 0.0f, 18.0f}, 180.0f}}));  // its yard starts 14 m off
  EXPECT_FALSE(result.built);
  EXPECT_TRUE(result.npcs.empty());
  EXPECT_EQ(result.yard, nullptr);
  EXPECT_TRUE(LogHas("npc_guards: the shooting position (0.0, 0.0, 0.0) is 14.0 m from the NPCs' yard"));
  EXPECT_EQ(engine.FindObject(platform::NpcRoster::kObjectName), nullptr);
}

TEST_F(NpcBuildersTest, NpcsOffTheirYardOrAnEmptyGroupAreLeftOut) {
  BuildPlayer();
  // The first post is on the yard and the second is not, so one stray point is enough to refuse
  // the whole group.
  NpcGroupDef offYard = Guards({{{0.0f, 0.0f, 40.0f}, 0.0f}, {{30.0f, 0.0f, 40.0f}, 0.0f}});
  // Reaches only from x -5 to 5, which leaves the post at x 30 outside.
  offYard.yard = NpcYardDef{{0.0f, 0.0f, 40.0f}, {10.0f, 10.0f}};
  EXPECT_FALSE(Group(offYard).built);
  EXPECT_TRUE(LogHas("the point (30.0, 0.0, 40.0) lies off the group's yard"));
  NpcGroupDef shortRoute;
  shortRoute.kind = NpcGroupKind::Patrol;
  // One point is no route to walk; a patrol needs two.
  shortRoute.route = {{0.0f, 0.0f, 40.0f}};
  EXPECT_FALSE(Group(shortRoute).built);
  NpcGroupDef noHunters = Guards({{{0.0f, 0.0f, 40.0f}, 0.0f}});
  // Only the kind changes. The posts are still good, so the refusal comes from the empty list of
  // hunters.
  noHunters.kind = NpcGroupKind::Fight;
  EXPECT_FALSE(Group(noHunters).built);
}

// The posts at z 34 and 36 give a yard from z 30 to 40, so even a guard at its near edge is 30 m
// from the player. The test provokes one guard and then watches that neither closes the gap.
TEST_F(NpcBuildersTest, GuardsShotAtTurnAndRunTowardsThePlayerButNeverGetWithinShootingRange) {
  BuildPlayer();
  const NpcGroupResult guards = Group(Guards({{{-3.0f, 0.0f, 34.0f}, 0.0f}, {{3.0f, 0.0f, 36.0f}, 90.0f}}));
  ASSERT_TRUE(guards.built);
  ASSERT_EQ(guards.npcs.size(), 2u);
  platform::GameObject* manager = engine.FindObject(platform::NpcRoster::kObjectName);
  ASSERT_NE(manager, nullptr);
  // The group made this roster, so the fixture's pointer is set by hand before the fixture's
  // helpers are used.
  roster = manager->GetComponent<platform::NpcRoster>();
  // The agents need a navigation mesh to stand on, so it is baked after the yard exists and before
  // time runs.
  Bake();
  Run(2.0f);
  for (const AI* ai : guards.npcs) {
    EXPECT_FALSE(ai->inactive()) << ai->gameObject().name() << " found its yard";
    EXPECT_TRUE(ai->IsRoutineRunning("StandWatch"));
    EXPECT_EQ(ai->factionNum, platform::kPlayerFaction);
  }
  EXPECT_FALSE(roster->playerWithinReach()) << "nowhere walkable is within the NPCs' shooting range";
  // Copied before the shot, as the guard's transform moves on and the comparison below needs the
  // place it started from.
  const glm::vec3 post = guards.npcs[0]->transform().Position();

  // The player shoots the first guard: its points are booked and it comes running.
  AI& shot = *guards.npcs[0];
  ASSERT_TRUE(ShootNpc(shot));
  EXPECT_EQ(Record(*director).C_Score, 30);
  Run(4.0f);
  // Shows that it really ran: at least 1.5 m nearer the origin after 4 s. Without this the
  // distance check below would also pass for a guard that stood still.
  EXPECT_LT(glm::length(shot.transform().Position()), glm::length(post) - 1.5f);
  float closest = 1e9f;
  // Checks the distance after each of 480 frames, so a guard that came close for a moment and went
  // back would still be caught.
  for (int frame = 0; frame < 60 * 8; ++frame) {
    engine.Frame();
    closest = std::min(closest, MinDistanceToPlayer(guards.npcs));
  }
  EXPECT_GT(closest, kNpcShootRange);
  // The range check and the shot count back each other up: neither guard came close enough, and
  // neither fired.
  for (const AI* ai : guards.npcs) EXPECT_EQ(ai->NpcWeaponComponent->shotsFired(), 0);
  EXPECT_FLOAT_EQ(rig.status->hitPoints, rig.status->maxHitPoints);
}

TEST_F(NpcBuildersTest, AGroupSwitchedOnWithItsLevelFindsItsGroundAtTheStart) {
  // As the game scene does it: every level's props group is built switched off,
  // and the director switches the current one on as the level starts, after the
  // scene's own build of the navigation mesh.
  BuildPlayer();
  platform::GameObject* props = nullptr;
  NpcGroupResult result;
  {
    platform::Engine::BuildScope build(engine);
    props = &engine.CreateObject("Props_7");
    // Switched off before the group is built under it, so the yard and its NPCs are inactive in
    // the scene from the start.
    props->SetActive(false);
    result = Group(Guards({{{0.0f, 0.0f, 40.0f}, 180.0f}}), {0.0f, 0.0f, 0.0f}, &props->transform());
  }
  ASSERT_TRUE(result.built);
  EXPECT_EQ(result.yard->transform().Parent(), &props->transform());
  // Confirms the starting condition: without an active yard there is nothing to build a mesh from,
  // so a mesh found later must come from switching the group on.
  EXPECT_EQ(nav.Build(), platform::NavBuildStatus::NoGeometry) << "the scene's build finds no yard switched on";
  props->SetActive(true);
  Run(1.5f);
  AI& guard = *result.npcs[0];
  // The test itself asks for no second build after SetActive, so the mesh has to appear on its own
  // while the frames run.
  EXPECT_TRUE(nav.hasMesh());
  EXPECT_FALSE(guard.inactive());
  EXPECT_TRUE(guard.IsRoutineRunning("StandWatch"));
  EXPECT_FALSE(LogHas("NPC can't find Navmesh"));
}

// The route lies 40 m out and its yard starts at 36 m, well past the limit for the shooting
// position.
TEST_F(NpcBuildersTest, PatrollingTargetsWalkTheirRouteAndCountAsTargetsWorthTheirPoints) {
  BuildPlayer();
  NpcGroupDef patrol;
  patrol.kind = NpcGroupKind::Patrol;
  patrol.route = {{-8.0f, 0.0f, 40.0f}, {8.0f, 0.0f, 40.0f}};
  patrol.count = 2;
  patrol.points = 40;
  const NpcGroupResult result = Group(patrol);
  ASSERT_TRUE(result.built);
  ASSERT_EQ(result.npcs.size(), 2u);
  Bake();
  const glm::vec3 start = result.npcs[0]->transform().Position();
  Run(4.0f);
  for (const AI* ai : result.npcs) EXPECT_TRUE(ai->IsRoutineRunning("Patrol"));
  // Taken from the first walker's own start, so the 2 m show that it moved and not merely that its
  // routine is running.
  EXPECT_GT(glm::distance(result.npcs[0]->transform().Position(), start), 2.0f);
  // The two start at opposite ends, walking towards each other's end.
  EXPECT_NE(result.npcs[0]->curWayPoint.get(), result.npcs[1]->curWayPoint.get());

  // One entry for each NPC in the group. The hits were left at their default, and both hit figures
  // come out as 1, so the single shot below must down the target.
  const std::vector<NpcScoreTarget> targets = NpcScoreTargets(patrol);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0].points, 40);
  EXPECT_EQ(targets[0].hits, 1);
  EXPECT_EQ(targets[0].sureHits, 1);
  ASSERT_TRUE(ShootNpc(*result.npcs[1]));
  EXPECT_EQ(Record(*director).C_Score, 40);
  EXPECT_TRUE(result.npcs[1]->GetComponent<platform::HealthComponent>()->dead());
}

TEST_F(NpcBuildersTest, HuntersAndGuardsFightEachOtherAndThePlayerCanJoinIn) {
  BuildPlayer();
  NpcGroupDef fight;
  fight.kind = NpcGroupKind::Fight;
  fight.posts = {{{-4.0f, 0.0f, 40.0f}, 0.0f}};
  // The two posts are 8 m apart in x and 12 m in z, about 14.4 m in all, and both are far from the
  // player at the origin.
  fight.hunters = {{{4.0f, 0.0f, 52.0f}, 180.0f}};
  fight.points = 30;
  fight.hunterPoints = 50;
  fight.hits = 2;
  const NpcGroupResult result = Group(fight);
  ASSERT_TRUE(result.built);
  ASSERT_EQ(result.npcs.size(), 2u);
  AI& guard = *result.npcs[0];
  AI& hunter = *result.npcs[1];
  EXPECT_EQ(guard.factionNum, 1);
  EXPECT_EQ(hunter.factionNum, 2);
  // The hunters of a fight are after the guards, which is why the player's hit points can be
  // expected to stay full below.
  EXPECT_FALSE(hunter.huntPlayer);
  Bake();
  // Long enough for both sides to find each other and fire; the counts below only ask for at least
  // one shot each.
  Run(12.0f);
  EXPECT_GT(guard.NpcWeaponComponent->shotsFired(), 0);
  EXPECT_GT(hunter.NpcWeaponComponent->shotsFired(), 0);
  auto* guardHealth = guard.GetComponent<platform::HealthComponent>();
  auto* hunterHealth = hunter.GetComponent<platform::HealthComponent>();
  EXPECT_FALSE(guardHealth->dead()) << "NPC shots leave the fighters standing for the player";
  EXPECT_FALSE(hunterHealth->dead());
  EXPECT_FLOAT_EQ(rig.status->hitPoints, rig.status->maxHitPoints);

  // The player joins in: the hunter goes down within its two hits, each booking its points.
  ASSERT_TRUE(ShootNpc(hunter));
  // Returns false and books nothing, so the score stays at 50 until a new frame begins.
  EXPECT_FALSE(ShootNpc(hunter)) << "a second hit in the same frame is the same shot";
  EXPECT_EQ(Record(*director).C_Score, 50);
  engine.Frame();
  // The guard's shots may already have worn the hunter down to its last hit, and then the first
  // shot has finished it at 50 points. Otherwise a second shot is due and the score is 2 * 50 =
  // 100. The test accepts both courses.
  if (!hunterHealth->dead()) {
    ASSERT_TRUE(ShootNpc(hunter));
    EXPECT_EQ(Record(*director).C_Score, 100);
  }
  EXPECT_TRUE(hunterHealth->dead());
  const std::vector<NpcScoreTarget> targets = NpcScoreTargets(fight);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[1].points, 50);
  // The figure for hits is the most the target can take, sureHits the number that can be counted
  // on, so the two differ in a fight.
  EXPECT_EQ(targets[1].hits, 2);
  EXPECT_EQ(targets[1].sureHits, 1) << "NPC shots may have wounded it down to its last hit";
}

TEST(NpcGroupData, EachKindReadsFromItsPropsEntry) {
  std::string error;
  auto patrol = ParseNpcGroup(nlohmann::json::parse(R"({"kind": "npc_patrol", "route": [[-6, 0, 40], [6, 0, 40]],
      "count": 2, "points": 40, "once": true, "run": true, "shirt": "#3366cc"})"),
                              error);
  ASSERT_TRUE(patrol) << error;
  EXPECT_EQ(patrol->kind, NpcGroupKind::Patrol);
  EXPECT_EQ(patrol->route.size(), 2u);
  EXPECT_EQ(patrol->count, 2);
  EXPECT_EQ(patrol->points, 40);
  EXPECT_TRUE(patrol->patrolOnce);
  EXPECT_TRUE(patrol->runOnPatrol);
  ASSERT_TRUE(patrol->shirt);
  // The blue byte cc is 204, and 204 / 255 = 0.8, so colours are stored from 0 to 1.
  EXPECT_NEAR(patrol->shirt->z, 0.8f, 1e-3f);

  auto guards = ParseNpcGroup(nlohmann::json::parse(R"({"kind": "npc_guards", "points": 30, "hits": 2,
      "posts": [{"position": [0, 0, 40], "yaw": 180}], "yard": {"centre": [0, 0, 40], "size": [12, 10]}})"),
                              error);
  ASSERT_TRUE(guards) << error;
  EXPECT_EQ(guards->posts.size(), 1u);
  EXPECT_FLOAT_EQ(guards->posts[0].yaw, 180.0f);
  EXPECT_EQ(guards->hits, 2);
  ASSERT_TRUE(guards->yard);
  // The two numbers of "size" keep their order: 12 in x, then 10 in z.
  EXPECT_EQ(guards->yard->size, glm::vec2(12.0f, 10.0f));

  auto fight = ParseNpcGroup(nlohmann::json::parse(R"({"kind": "npc_fight", "points": 30, "hunterPoints": 50,
      "guards": [{"position": [-4, 0, 40]}], "hunters": [{"position": [4, 0, 52], "yaw": 180}]})"),
                             error);
  ASSERT_TRUE(fight) << error;
  EXPECT_EQ(fight->hunters.size(), 1u);
  EXPECT_EQ(fight->hunterPoints, 50);
  // Not given in the entry: a fight by itself protects its NPCs from being downed by each other.
  EXPECT_FALSE(fight->npcHitsCanDown);
  EXPECT_TRUE(IsNpcGroupKind("npc_fight"));
  EXPECT_FALSE(IsNpcGroupKind("bottle"));
}

TEST(NpcGroupData, AMalformedEntrySaysWhichFieldIsWrong) {
  struct Case {
    const char* entry;
    const char* error;
  };
  // The entries are all valid JSON, so parse() gets through and the fault is left to
  // ParseNpcGroup. The expected texts are fragments found within the message. Points and posts are
  // numbered from 1 in them, so "route point 2" is the second pair of brackets.
  const Case cases[] = {
      {R"({"kind": "npc_patrol", "route": [[0, 0, 40]]})", "npc_patrol: \"route\" must list at least 2 points"},
      {R"({"kind": "npc_patrol", "route": [[0, 0, 40], [1, 0]]})", "route point 2 must be three numbers"},
      {R"({"kind": "npc_guards", "posts": []})", "\"posts\" must list at least one post"},
      {R"({"kind": "npc_guards", "posts": [{"yaw": 3}]})", "posts 1 needs a \"position\""},
      {R"({"kind": "npc_guards", "posts": [{"position": [0, 0, 40]}], "hits": 0})", "\"hits\" is 0, must be from 1 to 10"},
      {R"({"kind": "npc_guards", "posts": [{"position": [0, 0, 40]}], "shirt": "red"})", "\"shirt\" must be a colour"},
      {R"({"kind": "npc_fight", "guards": [{"position": [0, 0, 40]}]})", "\"hunters\" is missing"},
      {R"({"kind": "npc_guards", "posts": [{"position": [0, 0, 40]}], "yard": {"centre": [0, 0, 40]}})",
       "\"yard\" needs a \"centre\" and a \"size\""},
      {R"({"kind": "npc_dancers"})", "unknown NPC group kind \"npc_dancers\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    std::string error;
    // A refused entry gives an empty optional, and the reason is left in error.
    EXPECT_FALSE(ParseNpcGroup(nlohmann::json::parse(c.entry), error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace marksman::testing
