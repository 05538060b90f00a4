// Agents on a navigation mesh built from a level's static colliders: reaching
// a destination, going round walls, stopping, and agents off the mesh.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/navigation_service.h"
#include "platform/physics/physics_world.h"

namespace marksman::platform {
namespace {

class NavAgentTest : public ::testing::Test {
 protected:
  NavAgentTest() : engine(EngineConfig{}), nav(InstallNavigation(engine)) {
    InstallPhysics(engine);
    ClearRecentLog();
  }

  GameObject& Box(const std::string& name, const glm::vec3& center, const glm::vec3& size) {
    GameObject& o = engine.CreateObject(name);
    o.transform().SetPosition(center);
    o.AddComponent<BoxCollider>().SetSize(size);
    return o;
  }
  /// A 20 x 20 m floor whose top is at y = 0, centred on the origin.
  void Floor() { Box("Floor", {0, -0.5f, 0}, {20, 1, 20}); }
  NavAgent& Agent(const std::string& name, const glm::vec3& at) {
    GameObject& o = engine.CreateObject(name);
    o.transform().SetPosition(at);
    return o.AddComponent<NavAgent>();
  }
  /// Steps frames until the agent has no path left or `seconds` pass; returns the time taken.
  float RunUntilArrived(NavAgent& agent, float seconds) {
    const int frames = static_cast<int>(seconds * 60.0f);
    for (int i = 0; i < frames; ++i) {
      engine.Frame();
      if (!agent.hasPath()) return static_cast<float>(i + 1) / 60.0f;
    }
    return seconds;
  }
  bool LogHas(const std::string& needle) const {
    for (const std::string& line : RecentLog(64)) {
      if (line.find(needle) != std::string::npos) return true;
    }
    return false;
  }

  Engine engine;
  NavigationService& nav;
};

TEST_F(NavAgentTest, AgentWalksToItsDestinationAtItsSpeedAndStops) {
  Floor();
  ASSERT_EQ(nav.Build(), NavBuildStatus::Built);
  NavAgent& agent = Agent("Guard", {-7, 0, -7});
  ASSERT_TRUE(agent.isOnNavMesh());
  agent.SetSpeed(4.0f);
  agent.SetAcceleration(40.0f);
  ASSERT_TRUE(agent.SetDestination({7, 0, 7}));
  EXPECT_TRUE(agent.hasPath());
  EXPECT_NEAR(agent.remainingDistance(), std::sqrt(2.0f) * 14.0f, 0.5f);

  engine.Frames(60);
  const glm::vec3 afterOne = agent.transform().Position();
  const float walked = glm::distance(afterOne, glm::vec3(-7, 0, -7));
  EXPECT_GT(walked, 3.0f);
  EXPECT_LE(walked, 4.0f + 0.05f);  // never faster than its speed
  // It faces the way it walks (here +x +z).
  const glm::vec3 facing = agent.transform().Forward();
  EXPECT_GT(glm::dot(glm::normalize(glm::vec2(facing.x, facing.z)), glm::normalize(glm::vec2(1, 1))), 0.95f);

  RunUntilArrived(agent, 10.0f);
  EXPECT_FALSE(agent.hasPath());
  EXPECT_LT(glm::distance(agent.transform().Position(), glm::vec3(7, 0, 7)), 0.1f);
  EXPECT_FLOAT_EQ(agent.remainingDistance(), 0.0f);
  engine.Frames(30);
  EXPECT_LT(glm::length(agent.velocity()), 0.05f);
}

TEST_F(NavAgentTest, AgentGoesRoundAWallAndNeverThroughIt) {
  Floor();
  Box("Wall", {-2, 1, 0}, {16, 2, 1});  // from x = -10 to 6 across the middle
  ASSERT_EQ(nav.Build(), NavBuildStatus::Built);
  NavAgent& agent = Agent("Guard", {0, 0, -5});
  agent.SetSpeed(5.0f);
  ASSERT_TRUE(agent.SetDestination({0, 0, 5}));
  engine.Frames(3);  // the path is found over the first updates
  EXPECT_GT(agent.remainingDistance(), 14.0f);  // the way round, not the 10 m straight through
  bool crossedThrough = false;
  for (int i = 0; i < 600 && agent.hasPath(); ++i) {
    engine.Frame();
    const glm::vec3 p = agent.transform().Position();
    if (std::abs(p.z) < 0.5f && p.x < 6.0f) crossedThrough = true;
  }
  EXPECT_FALSE(crossedThrough);
  EXPECT_FALSE(agent.hasPath());
  EXPECT_LT(glm::distance(agent.transform().Position(), glm::vec3(0, 0, 5)), 0.1f);
}

TEST_F(NavAgentTest, StoppedAgentHoldsItsPathAndGoesOnWhenReleased) {
  Floor();
  nav.Build();
  NavAgent& agent = Agent("Guard", {-7, 0, 0});
  agent.SetAcceleration(60.0f);
  agent.SetDestination({7, 0, 0});
  engine.Frames(30);
  agent.SetStopped(true);
  engine.Frames(20);  // slows down
  const glm::vec3 held = agent.transform().Position();
  engine.Frames(60);
  EXPECT_LT(glm::distance(agent.transform().Position(), held), 0.02f);
  EXPECT_TRUE(agent.hasPath());
  EXPECT_TRUE(agent.isStopped());
  agent.SetStopped(false);
  RunUntilArrived(agent, 10.0f);
  EXPECT_LT(glm::distance(agent.transform().Position(), glm::vec3(7, 0, 0)), 0.1f);

  // A speed of 0 holds it too.
  agent.SetDestination({-7, 0, 0});
  engine.Frames(30);
  agent.SetSpeed(0.0f);
  engine.Frames(30);
  const glm::vec3 still = agent.transform().Position();
  engine.Frames(30);
  EXPECT_LT(glm::distance(agent.transform().Position(), still), 0.02f);
  agent.SetSpeed(3.5f);
  RunUntilArrived(agent, 10.0f);
  EXPECT_LT(glm::distance(agent.transform().Position(), glm::vec3(-7, 0, 0)), 0.1f);
}

TEST_F(NavAgentTest, FasterAgentsArriveSoonerAndAccelerationLimitsTheStart) {
  Floor();
  nav.Build();
  struct Case {
    float speed;
    float minTime, maxTime;  // seconds to walk 12 m
  };
  const Case cases[] = {{2.0f, 6.0f, 7.5f}, {6.0f, 2.0f, 3.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    NavAgent& agent = Agent("Runner", {-6, 0, 3});
    agent.SetSpeed(c.speed);
    agent.SetAcceleration(60.0f);
    agent.SetDestination({6, 0, 3});
    const float t = RunUntilArrived(agent, 20.0f);
    EXPECT_GE(t, c.minTime);
    EXPECT_LE(t, c.maxTime);
    engine.Destroy(agent.gameObject());
    engine.Frame();
  }
  // A slow start: at 2 m/s^2 it is no faster than 1 m/s after half a second.
  NavAgent& slow = Agent("Slow", {-6, 0, -3});
  slow.SetSpeed(6.0f);
  slow.SetAcceleration(2.0f);
  slow.SetDestination({6, 0, -3});
  engine.Frames(30);
  EXPECT_LE(glm::length(slow.velocity()), 1.0f + 0.05f);
  EXPECT_GT(glm::length(slow.velocity()), 0.5f);
  EXPECT_LE(glm::distance(slow.transform().Position(), glm::vec3(-6, 0, -3)), 0.25f + 0.05f);
}

TEST_F(NavAgentTest, AgentFarFromTheMeshIsNotOnItAndSaysSo) {
  Floor();
  nav.Build();
  NavAgent& lost = Agent("Lost", {100, 0, 100});
  EXPECT_FALSE(lost.isOnNavMesh());
  EXPECT_TRUE(LogHas("too far from the navigation mesh"));
  ClearRecentLog();
  EXPECT_FALSE(lost.SetDestination({0, 0, 0}));
  EXPECT_TRUE(LogHas("not on the navigation mesh"));
  EXPECT_FALSE(lost.hasPath());
  engine.Frames(30);
  EXPECT_EQ(lost.transform().Position(), glm::vec3(100, 0, 100));  // left where it was
  // Warped close to the mesh, it is on it again and walks.
  EXPECT_TRUE(lost.Warp({1, 0.5f, 1}));
  EXPECT_TRUE(lost.isOnNavMesh());
  EXPECT_NEAR(lost.transform().Position().y, 0.0f, 0.01f);  // on the floor, not a cell above it
  EXPECT_TRUE(lost.SetDestination({5, 0, 1}));
  RunUntilArrived(lost, 5.0f);
  EXPECT_LT(glm::distance(lost.transform().Position(), glm::vec3(5, 0, 1)), 0.1f);
}

TEST_F(NavAgentTest, BadDestinationsAreRefusedWithALogLine) {
  Floor();
  nav.Build();
  NavAgent& agent = Agent("Guard", {0, 0, 0});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    glm::vec3 target;
    const char* logged;
  };
  const Case cases[] = {{{nan, 0, 0}, "not a number"}, {{0, 0, 500}, "too far from the navigation mesh"}};
  for (const Case& c : cases) {
    ClearRecentLog();
    EXPECT_FALSE(agent.SetDestination(c.target));
    EXPECT_TRUE(LogHas(c.logged)) << c.logged;
    EXPECT_FALSE(agent.hasPath());
  }
  engine.Frames(10);
  EXPECT_LT(glm::length(agent.transform().Position()), 0.05f);
}

TEST_F(NavAgentTest, DisabledAgentLeavesTheMeshAndMovedObjectsTakeTheirAgentAlong) {
  Floor();
  nav.Build();
  NavAgent& agent = Agent("Guard", {-5, 0, 0});
  agent.SetDestination({5, 0, 0});
  engine.Frames(20);
  agent.SetEnabled(false);
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_FALSE(agent.hasPath());
  const glm::vec3 left = agent.transform().Position();
  engine.Frames(30);
  EXPECT_EQ(agent.transform().Position(), left);
  agent.SetEnabled(true);
  EXPECT_TRUE(agent.isOnNavMesh());

  // Moved by hand, it walks on from the new place.
  agent.transform().SetPosition({0, 0, 6});
  agent.SetDestination({0, 0, -6});
  engine.Frame();
  EXPECT_GT(agent.transform().Position().z, 5.5f);
  RunUntilArrived(agent, 10.0f);
  EXPECT_LT(glm::distance(agent.transform().Position(), glm::vec3(0, 0, -6)), 0.1f);
}

TEST_F(NavAgentTest, SceneLoadBuildsTheMeshFromStaticCollidersOnly) {
  // Set up as a scene: the agent (with a capsule of its own) is enabled before the mesh exists.
  engine.scenes().Register("Yard", [](Scene& scene) {
    GameObject& floor = scene.CreateObject("Floor");
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().SetSize({20, 1, 20});
    GameObject& crate = scene.CreateObject("PushableCrate");  // a body: not part of the mesh
    crate.transform().SetPosition({0, 0.5f, 0});
    crate.AddComponent<BoxCollider>().SetSize({3, 1, 3});
    crate.AddComponent<RigidBody>().SetKinematic(true);
    GameObject& guard = scene.CreateObject("Guard");
    guard.transform().SetPosition({-5, 0, 0});
    guard.AddComponent<CapsuleCollider>().SetCenter({0, 1, 0});
    guard.AddComponent<NavAgent>();
  });
  engine.StartWithScene(0);
  ASSERT_TRUE(nav.hasMesh());
  NavAgent* guard = engine.FindObject("Guard")->GetComponent<NavAgent>();
  ASSERT_NE(guard, nullptr);
  EXPECT_TRUE(guard->isOnNavMesh());
  // Ground under the crate stays walkable.
  auto under = nav.SamplePosition({0, 0, 0}, 0.3f);
  ASSERT_TRUE(under.has_value());
  EXPECT_NEAR(under->y, 0.0f, 0.01f);
}

TEST_F(NavAgentTest, SceneWithoutWalkableGroundHasNoMesh) {
  EXPECT_EQ(nav.Build(), NavBuildStatus::NoGeometry);
  EXPECT_FALSE(nav.hasMesh());
  NavAgent& agent = Agent("Guard", {0, 0, 0});
  EXPECT_FALSE(agent.isOnNavMesh());
  EXPECT_FALSE(agent.SetDestination({1, 0, 1}));
  engine.Frames(5);
  // A wall is no ground.
  Box("Wall", {0, 5, 0}, {0.2f, 10, 10});
  EXPECT_EQ(nav.Build(), NavBuildStatus::NoGeometry);
}

// Standing agents that nothing can reach are left out of the crowd's update.
// The same scene played with and without that must put every agent on the
// same spot, bit for bit, every frame: a standing agent walked into, one sent
// off while it stood, and one moved by hand all react in the frame they would.
std::vector<std::array<float, 6>> PlayCrowdScene(bool holdResting, int& framesWithHeld) {
  Engine engine{EngineConfig{}};
  NavigationService& nav = InstallNavigation(engine);
  InstallPhysics(engine);
  nav.SetHoldRestingAgents(holdResting);
  GameObject& floor = engine.CreateObject("Floor");
  floor.transform().SetPosition({0, -0.5f, 0});
  floor.AddComponent<BoxCollider>().SetSize({20, 1, 20});
  EXPECT_EQ(nav.Build(), NavBuildStatus::Built);
  auto agent = [&](const char* name, const glm::vec3& at) -> NavAgent& {
    GameObject& o = engine.CreateObject(name);
    o.transform().SetPosition(at);
    NavAgent& a = o.AddComponent<NavAgent>();
    a.SetRadius(0.35f);
    return a;
  };
  NavAgent& walker = agent("Walker", {-6, 0, 0.1f});
  NavAgent& stander = agent("Stander", {0, 0, 0});  // in the walker's way: it gets pushed
  NavAgent& late = agent("Late", {5, 0, -6});       // stands, then is sent off
  NavAgent& moved = agent("Moved", {-7, 0, 7});     // stands, then is put next to the stander by hand
  agent("Aside", {7, 0, 7});                        // stands throughout
  walker.SetSpeed(4.0f);
  std::vector<NavAgent*> all{&walker, &stander, &late, &moved};
  std::vector<std::array<float, 6>> track;
  framesWithHeld = 0;
  for (int f = 0; f < 360; ++f) {
    if (f == 60) walker.SetDestination({6, 0, 0});
    if (f == 150) late.SetDestination({-5, 0, -6});
    if (f == 200) moved.transform().SetPosition({0.6f, 0, 0});  // overlapping the stander: both are pushed apart
    if (f == 240) stander.SetDestination({0, 0, 6});
    engine.Frame();
    if (nav.heldAgentCount() > 0) ++framesWithHeld;
    for (NavAgent* a : all) {
      const glm::vec3 p = a->transform().Position();
      const glm::vec3 v = a->velocity();
      track.push_back({p.x, p.y, p.z, v.x, v.y, v.z});
    }
  }
  EXPECT_GT(glm::distance(late.transform().Position(), glm::vec3(5, 0, -6)), 3.0f);
  return track;
}

TEST(NavCrowdHoldTest, StandingAgentsLeftOutOfTheUpdateMoveExactlyAsWhenSteppedEveryFrame) {
  int heldFrames = 0;
  int steppedHeldFrames = 0;
  const auto held = PlayCrowdScene(true, heldFrames);
  const auto stepped = PlayCrowdScene(false, steppedHeldFrames);
  EXPECT_GT(heldFrames, 300);  // the standing ones were left out most of the time
  EXPECT_EQ(steppedHeldFrames, 0);
  ASSERT_EQ(held.size(), stepped.size());
  for (std::size_t i = 0; i < held.size(); ++i) {
    // Bit for bit: memcmp, so even a 0 for a -0 counts.
    ASSERT_EQ(std::memcmp(held[i].data(), stepped[i].data(), sizeof(held[i])), 0)
        << "frame " << i / 4 << ", agent " << i % 4;
  }
  // The agent put by hand onto the standing one pushed it: the scene tests a push.
  bool standerPushed = false;
  for (std::size_t f = 200; f < 240; ++f) {
    if (stepped[f * 4 + 1][0] != stepped[199 * 4 + 1][0] || stepped[f * 4 + 1][2] != stepped[199 * 4 + 1][2]) {
      standerPushed = true;
    }
  }
  EXPECT_TRUE(standerPushed);
}

}  // namespace
}  // namespace marksman::platform
