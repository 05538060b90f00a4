// Rigid bodies: gravity and landing, forces and torques in each mode, mass,
// kinematic bodies, teleports, and collisions switched off between two colliders.
#include <cmath>

#include "physics_fixture.h"

namespace marksman::platform::testing {
namespace {

using PhysicsBodyTest = PhysicsFixture;

TEST_F(PhysicsBodyTest, DynamicBodyFallsLandsAndWritesItsPoseBack) {
  Ground();
  GameObject& ball = Ball("Ball", {0, 5, 0}, 0.5f);
  RigidBody& rb = MakeDynamic(ball);
  Run(0.5f);
  const float afterHalfSecond = ball.transform().Position().y;
  EXPECT_LT(afterHalfSecond, 4.0f);  // about 5 - g t^2 / 2 = 3.8
  EXPECT_GT(afterHalfSecond, 3.5f);
  EXPECT_LT(rb.velocity().y, -4.0f);
  Run(3.0f);
  EXPECT_NEAR(ball.transform().Position().y, 0.5f, 0.05f);  // resting on the ground
  EXPECT_NEAR(glm::length(rb.velocity()), 0.0f, 0.05f);
  // Casts see the body where it is now.
  auto hit = world.Raycast({0, 10, 0}, -kUp, 20.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject().name(), "Ball");
  EXPECT_EQ(hit->rigidbody(), &rb);
}

TEST_F(PhysicsBodyTest, ForceModesChangeVelocityAsDocumented) {
  struct Case {
    ForceMode mode;
    glm::vec3 push;
    float mass;
    float expectedSpeed;  // after one physics step
  };
  const Case cases[] = {
      {ForceMode::Impulse, {4, 0, 0}, 2.0f, 2.0f},           // 4 N s / 2 kg
      {ForceMode::VelocityChange, {4, 0, 0}, 2.0f, 4.0f},    // mass ignored
      {ForceMode::Force, {100, 0, 0}, 2.0f, 1.0f},           // 100 N / 2 kg over 0.02 s
      {ForceMode::Acceleration, {100, 0, 0}, 2.0f, 2.0f},    // 100 m/s^2 over 0.02 s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    GameObject& box = Box("Box", {0, 100, 0});
    RigidBody& rb = MakeDynamic(box, c.mass);
    rb.SetUseGravity(false);
    rb.AddForce(c.push, c.mode);
    engine.Frames(2);  // 1/30 s: exactly one physics step
    EXPECT_NEAR(rb.velocity().x, c.expectedSpeed, 1e-3f);
    // A steady force is spent in its step; nothing keeps pushing afterwards.
    engine.Frames(6);
    EXPECT_NEAR(rb.velocity().x, c.expectedSpeed, 1e-3f);
    engine.Destroy(box);
    engine.Frame();
  }
}

TEST_F(PhysicsBodyTest, ImpulseMovesTheObjectAndHeavierBodiesLess) {
  GameObject& light = Box("Light", {0, 0, 0});
  GameObject& heavy = Box("Heavy", {0, 0, 10});
  RigidBody& l = MakeDynamic(light, 1.0f);
  RigidBody& h = MakeDynamic(heavy, 4.0f);
  for (RigidBody* rb : {&l, &h}) {
    rb->SetUseGravity(false);
    rb->AddForce({2, 0, 0}, ForceMode::Impulse);
  }
  Run(1.0f);
  EXPECT_NEAR(light.transform().Position().x, 2.0f, 0.05f);
  EXPECT_NEAR(heavy.transform().Position().x, 0.5f, 0.05f);
}

TEST_F(PhysicsBodyTest, RelativeTorqueTurnsAboutTheObjectsOwnAxis) {
  GameObject& weapon = Box("DroppedWeapon", {0, 50, 0}, {0.2f, 0.2f, 1.0f});
  weapon.transform().SetRotation(AngleAxis(90.0f, kUp));  // its right now points along world -z
  RigidBody& rb = MakeDynamic(weapon);
  rb.SetUseGravity(false);
  rb.SetAngularDrag(0.0f);
  const glm::vec3 ownUp = weapon.transform().Up();
  const glm::quat before = weapon.transform().Rotation();
  rb.AddRelativeTorque({0, 7, 0}, ForceMode::Impulse);
  engine.Frames(2);
  const glm::vec3 spin = rb.angularVelocity();
  ASSERT_GT(glm::length(spin), 0.1f);
  EXPECT_NEAR(glm::dot(glm::normalize(spin), ownUp), 1.0f, 1e-3f);
  Run(0.5f);
  EXPECT_GT(AngleBetween(before, weapon.transform().Rotation()), 5.0f);

  // About its own right axis this time: the spin follows that axis, not world x.
  GameObject& other = Box("Other", {10, 50, 0}, {0.2f, 0.2f, 1.0f});
  other.transform().SetRotation(AngleAxis(90.0f, kUp));
  RigidBody& rb2 = MakeDynamic(other);
  rb2.SetUseGravity(false);
  const glm::vec3 ownRight = other.transform().Right();
  rb2.AddRelativeTorque({-7, 0, 0}, ForceMode::Impulse);
  engine.Frames(2);
  EXPECT_NEAR(glm::dot(glm::normalize(rb2.angularVelocity()), -ownRight), 1.0f, 1e-3f);
  EXPECT_NEAR(glm::dot(glm::normalize(rb2.angularVelocity()), kRight), 0.0f, 1e-3f);
}

TEST_F(PhysicsBodyTest, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
  Ground();
  GameObject& pusher = Box("Cart", {-3, 0.5f, 0});
  RigidBody& k = pusher.AddComponent<RigidBody>();
  k.SetKinematic(true);
  GameObject& crate = Box("Crate", {0, 0.5f, 0});
  MakeDynamic(crate);
  Run(0.5f);
  EXPECT_NEAR(pusher.transform().Position().y, 0.5f, 1e-4f);  // no gravity on a kinematic body
  // Drive the cart through the crate's place.
  for (int i = 0; i < 60; ++i) {
    pusher.transform().Translate({0.05f, 0, 0}, Space::World);
    engine.Frame();
  }
  EXPECT_NEAR(pusher.transform().Position().x, 0.0f, 1e-3f);
  EXPECT_GT(crate.transform().Position().x, 0.9f);  // pushed ahead of it
  // Forces do nothing to a kinematic body.
  k.AddForce({1000, 0, 0}, ForceMode::Impulse);
  engine.Frames(3);
  EXPECT_NEAR(pusher.transform().Position().x, 0.0f, 1e-3f);
}

TEST_F(PhysicsBodyTest, SettingTheTransformTeleportsADynamicBody) {
  Ground();
  GameObject& ball = Ball("Ball", {0, 0.5f, 0});
  MakeDynamic(ball);
  Run(0.5f);
  ball.transform().SetPosition({5, 3, 0});
  engine.Frames(2);
  EXPECT_NEAR(ball.transform().Position().x, 5.0f, 0.01f);
  EXPECT_GT(ball.transform().Position().y, 2.5f);
  Run(2.0f);
  EXPECT_NEAR(ball.transform().Position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsBodyTest, IgnoredCollisionLetsABodyFallThroughAndIsForgottenOnDisable) {
  GameObject& ground = Ground();
  auto* groundCollider = ground.GetComponent<BoxCollider>();
  GameObject& ghost = Ball("Ghost", {0, 2, 0});
  GameObject& solid = Ball("Solid", {3, 2, 0});
  MakeDynamic(ghost);
  MakeDynamic(solid);
  auto* ghostCollider = ghost.GetComponent<SphereCollider>();
  world.IgnoreCollision(*ghostCollider, *groundCollider);
  EXPECT_TRUE(world.IsIgnoringCollision(*groundCollider, *ghostCollider));
  Run(1.5f);
  EXPECT_LT(ghost.transform().Position().y, -2.0f);
  EXPECT_NEAR(solid.transform().Position().y, 0.5f, 0.05f);
  // Casts still hit an ignored collider.
  EXPECT_TRUE(world.Raycast({0, 10, 0}, -kUp, 20.0f).has_value());

  // Restoring contacts: a body resting on the ground, ignored, then restored mid-fall.
  world.IgnoreCollision(*ghostCollider, *groundCollider, false);
  ghost.transform().SetPosition({0, 2, 0});
  Run(2.0f);
  EXPECT_NEAR(ghost.transform().Position().y, 0.5f, 0.05f);

  // Ignoring a pair already in contact drops the contact at once.
  world.IgnoreCollision(*solid.GetComponent<SphereCollider>(), *groundCollider);
  Run(1.0f);
  EXPECT_LT(solid.transform().Position().y, -1.0f);

  // Disabling a collider forgets what it ignored.
  ghostCollider->SetEnabled(false);
  ghostCollider->SetEnabled(true);
  world.IgnoreCollision(*ghostCollider, *groundCollider);
  groundCollider->SetEnabled(false);
  groundCollider->SetEnabled(true);
  EXPECT_FALSE(world.IsIgnoringCollision(*ghostCollider, *groundCollider));
}

TEST_F(PhysicsBodyTest, IgnoreCollisionWithAColliderOutsideTheWorldIsLogged) {
  GameObject& a = Ball("A", {0, 0, 0});
  GameObject& b = Ball("B", {5, 0, 0});
  b.SetActive(false);
  world.IgnoreCollision(*a.GetComponent<SphereCollider>(), *b.GetComponent<SphereCollider>());
  EXPECT_TRUE(LogHas("IgnoreCollision"));
  EXPECT_FALSE(world.IsIgnoringCollision(*a.GetComponent<SphereCollider>(), *b.GetComponent<SphereCollider>()));
}

TEST_F(PhysicsBodyTest, BodyWithSeveralCollidersReportsThePartHit) {
  GameObject& cart = engine.CreateObject("Cart");
  cart.transform().SetPosition({0, 0, 10});
  auto& front = cart.AddComponent<BoxCollider>();
  front.SetCenter({-2, 0, 0});
  auto& back = cart.AddComponent<SphereCollider>();
  back.SetCenter({2, 0, 0});
  RigidBody& rb = cart.AddComponent<RigidBody>();
  rb.SetKinematic(true);
  EXPECT_EQ(world.bodyCount(), 1);
  EXPECT_EQ(world.standaloneColliders().size(), 0u);
  auto left = world.Raycast({-2, 0, 0}, {0, 0, 1});
  auto right = world.Raycast({2, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(left && right);
  EXPECT_EQ(left->collider, &front);
  EXPECT_EQ(right->collider, &back);
  EXPECT_EQ(left->rigidbody(), &rb);
  // Without the body the two are static colliders again.
  rb.SetEnabled(false);
  EXPECT_EQ(world.standaloneColliders().size(), 2u);
  EXPECT_EQ(world.Raycast({2, 0, 0}, {0, 0, 1})->rigidbody(), nullptr);
}

TEST_F(PhysicsBodyTest, ConcaveMeshOnADynamicBodyCollidesAsItsHull) {
  Ground();
  GameObject& rock = engine.CreateObject("Rock");
  rock.transform().SetPosition({0, 3, 0});
  // A closed pyramid given as a concave mesh: on a body it must fall onto the ground, not through it.
  rock.AddComponent<MeshCollider>().SetMesh({{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f},
                                             {0, 1, 0}},
                                            {0, 1, 2, 0, 2, 3, 0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0});
  MakeDynamic(rock);
  EXPECT_TRUE(LogHas("its hull is used"));
  Run(2.0f);
  EXPECT_NEAR(rock.transform().Position().y, 0.0f, 0.1f);
}

TEST_F(PhysicsBodyTest, CopiesOfABodyMoveOnTheirOwn) {
  Ground();
  GameObject& original = Box("Debris", {0, 3, 0}, glm::vec3(0.3f));
  MakeDynamic(original, 0.5f).SetUseGravity(false);
  GameObject& copy = engine.Instantiate(original, {4, 3, 0}, glm::quat(1, 0, 0, 0));
  RigidBody* copied = copy.GetComponent<RigidBody>();
  ASSERT_NE(copied, nullptr);
  ASSERT_NE(copy.GetComponent<BoxCollider>(), nullptr);
  EXPECT_FLOAT_EQ(copied->mass(), 0.5f);
  copied->SetUseGravity(true);
  Run(2.0f);
  EXPECT_NEAR(copy.transform().Position().y, 0.15f, 0.05f);
  EXPECT_NEAR(original.transform().Position().y, 3.0f, 1e-3f);
}

// The same pile thrown the same way lands the same way, to the last bit, so a
// headless run with the same inputs replays exactly.
TEST(PhysicsReplayTest, SameSceneGivesTheSamePosesBitForBit) {
  auto run = [] {
    Engine engine(EngineConfig{});
    InstallPhysics(engine);
    GameObject& ground = engine.CreateObject("Ground");
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<BoxCollider>().SetSize({20, 1, 20});
    std::vector<GameObject*> pieces;
    for (int i = 0; i < 30; ++i) {
      GameObject& p = engine.CreateObject("Piece");
      p.transform().SetPosition({0.05f * float(i % 5), 0.3f + 0.3f * float(i), 0.07f * float(i % 3)});
      p.AddComponent<BoxCollider>().SetSize(glm::vec3(0.2f));
      p.AddComponent<RigidBody>().AddForce({0.1f * float(i % 7), 0, 0}, ForceMode::Impulse);
      pieces.push_back(&p);
    }
    engine.Frames(180);
    std::vector<float> poses;
    for (GameObject* p : pieces) {
      const glm::vec3 pos = p->transform().Position();
      const glm::quat rot = p->transform().Rotation();
      poses.insert(poses.end(), {pos.x, pos.y, pos.z, rot.x, rot.y, rot.z, rot.w});
    }
    return poses;
  };
  const std::vector<float> first = run();
  const std::vector<float> second = run();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], second[i]) << i;
}

}  // namespace
}  // namespace marksman::platform::testing
