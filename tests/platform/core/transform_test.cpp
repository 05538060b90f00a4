// World and local poses through a parent chain.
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

}  // namespace
}  // namespace marksman::platform
