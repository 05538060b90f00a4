// World and local poses through a parent chain.
#include <cmath>

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace marksman::platform {
namespace {

class TransformTest : public marksman::testing::EngineTest {};

void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(TransformTest, ChildFollowsParentPoseAndScale) {
  GameObject& parent = engine.CreateObject("cart");
  GameObject& child = engine.CreateObject("bottle", &parent.transform());
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetEulerAngles({0, 90, 0});
  parent.transform().SetLocalScale({2, 2, 2});
  child.transform().SetLocalPosition({0, 1, 1});
  ExpectNear(child.transform().Position(), {12, 2, 0});
  ExpectNear(child.transform().Forward(), {1, 0, 0});
  ExpectNear(parent.transform().InverseTransformPoint(child.transform().Position()), {0, 1, 1});
  ExpectNear(parent.transform().TransformDirection({0, 0, 1}), {1, 0, 0});
  ExpectNear(parent.transform().TransformVector({0, 0, 1}), {2, 0, 0});

  child.transform().SetPosition({0, 0, 0});
  ExpectNear(child.transform().Position(), {0, 0, 0});
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPose) {
  GameObject& a = engine.CreateObject("a");
  GameObject& b = engine.CreateObject("b");
  a.transform().SetPosition({1, 2, 3});
  b.transform().SetPosition({5, 0, 0});
  b.transform().SetEulerAngles({0, 45, 0});
  a.transform().SetParent(&b.transform());
  ExpectNear(a.transform().Position(), {1, 2, 3});
  a.transform().SetParent(nullptr, false);
  EXPECT_EQ(a.transform().Parent(), nullptr);
  // An object cannot become its own grandchild.
  b.transform().SetParent(&a.transform());
  a.transform().SetParent(&b.transform());
  EXPECT_EQ(a.transform().Parent(), nullptr);
}

TEST_F(TransformTest, LookAtRotateAndTranslate) {
  GameObject& o = engine.CreateObject("camera");
  o.transform().LookAt(glm::vec3(0, 0, -5));
  ExpectNear(o.transform().Forward(), {0, 0, -1});
  o.transform().SetRotation(glm::quat(1, 0, 0, 0));
  o.transform().Rotate({0, 90, 0});
  ExpectNear(o.transform().Forward(), {1, 0, 0});
  o.transform().Translate({0, 0, 2});
  ExpectNear(o.transform().Position(), {2, 0, 0});
  o.transform().Translate({0, 0, 2}, Space::World);
  ExpectNear(o.transform().Position(), {2, 0, 2});
  o.transform().RotateAround({0, 0, 0}, kUp, 90);
  ExpectNear(o.transform().Position(), {2, 0, -2});
  // A position that is not a number is refused.
  o.transform().SetPosition({NAN, 0, 0});
  ExpectNear(o.transform().Position(), {2, 0, -2});
}

// World values are kept between changes and worked out again only when asked
// for: whatever changes above an object, in whatever order the reads come,
// must show in it at once.
TEST_F(TransformTest, KeptWorldValuesFollowEveryChangeAbove) {
  Transform& truck = engine.CreateObject("truck").transform();
  Transform& cart = engine.CreateObject("cart", &truck).transform();
  Transform& bottle = engine.CreateObject("bottle", &cart).transform();
  Transform& bystander = engine.CreateObject("bystander").transform();
  bottle.SetLocalPosition({0, 1, 0});
  ExpectNear(bottle.Position(), {0, 1, 0});

  std::uint64_t stamp = bottle.WorldVersion();
  truck.SetPosition({5, 0, 0});
  EXPECT_NE(bottle.WorldVersion(), stamp);
  ExpectNear(bottle.Position(), {5, 1, 0});

  // Turned by the middle link: local up now points along world -x.
  cart.SetLocalEulerAngles({0, 0, 90});
  ExpectNear(bottle.Position(), {4, 0, 0});
  ExpectNear(bottle.Up(), {-1, 0, 0});
  ExpectNear(glm::vec3(bottle.LocalToWorld()[3]), {4, 0, 0});
  ExpectNear(glm::vec3(bottle.WorldToLocal() * glm::vec4(4, 0, 0, 1)), {0, 0, 0});

  // Scaled at the top.
  truck.SetLocalScale({2, 2, 2});
  ExpectNear(bottle.Position(), {3, 0, 0});
  ExpectNear(bottle.LossyScale(), {2, 2, 2});
  ExpectNear(cart.InverseTransformPoint({3, 0, 0}), {0, 1, 0});

  // Reads part way down between changes: the middle is fresh, the bottle not yet.
  truck.SetPosition({0, 0, 0});
  ExpectNear(cart.Position(), {0, 0, 0});
  cart.SetLocalPosition({0, 3, 0});
  ExpectNear(bottle.Position(), {-2, 6, 0});
  // Only the top read, then the top changed again.
  truck.SetPosition({1, 0, 0});
  ExpectNear(truck.Position(), {1, 0, 0});
  truck.SetPosition({0, 0, 10});
  ExpectNear(bottle.Position(), {-2, 6, 10});

  // Leaving the chain keeps the world pose; the old chain no longer moves it.
  cart.SetParent(nullptr);
  ExpectNear(bottle.Position(), {-2, 6, 10});
  stamp = bottle.WorldVersion();
  truck.SetPosition({50, 0, 0});
  bystander.SetPosition({7, 7, 7});
  EXPECT_EQ(bottle.WorldVersion(), stamp);
  ExpectNear(bottle.Position(), {-2, 6, 10});
}

TEST_F(TransformTest, SettingTheValuesItHasIsNoChangeButASignedZeroIs) {
  Transform& cart = engine.CreateObject("cart").transform();
  Transform& bottle = engine.CreateObject("bottle", &cart).transform();
  cart.SetPositionAndRotation({1, 2, 3}, glm::quat(1, 0, 0, 0));
  cart.SetLocalScale({2, 2, 2});
  bottle.SetLocalPosition({0, 0, 1});
  const std::uint32_t version = cart.Version();
  const std::uint64_t below = bottle.WorldVersion();
  // What an NPC standing still or a held animation pose writes each frame.
  cart.SetLocalPosition(cart.LocalPosition());
  cart.SetLocalRotation(cart.LocalRotation());
  cart.SetLocalScale(cart.LocalScale());
  cart.SetPosition(cart.Position());
  EXPECT_EQ(cart.Version(), version);
  EXPECT_EQ(bottle.WorldVersion(), below);
  // -0 and +0 compare equal but are not the same value: the change is kept.
  cart.SetLocalPosition({-0.0f, 2, 3});
  cart.SetLocalPosition({0.0f, 2, 3});
  EXPECT_FALSE(std::signbit(cart.LocalPosition().x));
  cart.SetLocalPosition({-0.0f, 2, 3});
  EXPECT_TRUE(std::signbit(cart.LocalPosition().x));
  EXPECT_EQ(cart.Version(), version + 3);
  EXPECT_NE(bottle.WorldVersion(), below);
}

}  // namespace
}  // namespace marksman::platform
