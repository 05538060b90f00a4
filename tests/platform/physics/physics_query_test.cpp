// Casts: masks, nearest-first order, shapes following their transforms, and
// bad arguments that must hit nothing without crashing.
#include <cmath>
#include <limits>
#include <string>

#include "physics_fixture.h"

namespace marksman::platform::testing {
namespace {

constexpr glm::vec3 kForwardRay{0.0f, 0.0f, 1.0f};

class PhysicsQueryTest : public PhysicsFixture {
 protected:
  // Three unit boxes straight ahead, on layers 22, 23 and 0, 5, 10 and 15 metres out.
  void ThreeBoxes() {
    Box("Near22", {0, 0, 5}, glm::vec3(1.0f), 22);
    Box("Mid23", {0, 0, 10}, glm::vec3(1.0f), 23);
    Box("Far0", {0, 0, 15}, glm::vec3(1.0f), 0);
  }
};

TEST_F(PhysicsQueryTest, RaycastReturnsTheNearestColliderOnTheMask) {
  ThreeBoxes();
  struct Case {
    LayerMask mask;
    const char* expected;  // nullptr: no hit
    float distance;
  };
  const Case cases[] = {
      {kAllLayers, "Near22", 4.5f},
      {LayerBit(23), "Mid23", 9.5f},
      {LayerMaskOf({0, 23}), "Mid23", 9.5f},
      {LayerBit(0), "Far0", 14.5f},
      {LayerBit(5), nullptr, 0.0f},
      {kNoLayers, nullptr, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    auto hit = world.Raycast({0, 0, 0}, kForwardRay, 100.0f, c.mask);
    if (!c.expected) {
      EXPECT_FALSE(hit.has_value());
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->gameObject().name(), c.expected);
    EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit->point.z, c.distance, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
  }
  // A layer changed at run time counts at once.
  engine.FindObject("Far0")->SetLayer(5);
  auto moved = world.Raycast({0, 0, 0}, kForwardRay, 100.0f, LayerBit(5));
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->gameObject().name(), "Far0");
  // The maximum distance is a hard limit.
  EXPECT_FALSE(world.Raycast({0, 0, 0}, kForwardRay, 4.4f).has_value());
  EXPECT_TRUE(world.Raycast({0, 0, 0}, kForwardRay, 4.6f).has_value());
  // The direction need not be unit length, and the shortcut reaches the same world.
  auto viaShortcut = Physics::Raycast({0, 0, 0}, {0, 0, 7}, 100.0f, LayerBit(23));
  ASSERT_TRUE(viaShortcut.has_value());
  EXPECT_EQ(viaShortcut->gameObject().name(), "Mid23");
}

TEST_F(PhysicsQueryTest, RaycastAllReturnsEveryColliderOnceNearestFirst) {
  // Added out of order, with a mesh slab that a ray crosses twice (front and back faces).
  Box("At15", {0, 0, 15});
  Ball("At5", {0, 0, 5});
  GameObject& slab = engine.CreateObject("Slab");
  slab.transform().SetPosition({0, 0, 8});
  slab.AddComponent<MeshCollider>().SetMesh(
      {{-2, -2, -0.1f}, {2, -2, -0.1f}, {2, 2, -0.1f}, {-2, 2, -0.1f},
       {-2, -2, 0.1f}, {2, -2, 0.1f}, {2, 2, 0.1f}, {-2, 2, 0.1f}},
      {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7});
  Box("At10OnLayer23", {0, 0, 10}, glm::vec3(1.0f), 23);
  Box("Aside", {3, 0, 7});

  std::vector<RaycastHit> hits;
  ASSERT_EQ(world.RaycastAll({0, 0, 0}, kForwardRay, hits, 100.0f), 4);
  const char* order[] = {"At5", "Slab", "At10OnLayer23", "At15"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(hits[i].gameObject().name(), order[i]) << i;
  EXPECT_NEAR(hits[1].distance, 7.9f, 1e-3f);  // the slab's near face, not its far one
  for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_LE(hits[i - 1].distance, hits[i].distance);

  // Mask and distance cut the list; the buffer is reused.
  EXPECT_EQ(world.RaycastAll({0, 0, 0}, kForwardRay, hits, 100.0f, ~LayerBit(23)), 3);
  EXPECT_EQ(world.RaycastAll({0, 0, 0}, kForwardRay, hits, 9.0f), 2);
  EXPECT_EQ(hits.back().gameObject().name(), "Slab");
  EXPECT_EQ(world.RaycastAll({0, 0, 0}, -kForwardRay, hits, 100.0f), 0);
  EXPECT_TRUE(hits.empty());
}

TEST_F(PhysicsQueryTest, ColliderTheRayStartsInsideIsNotReported) {
  // The sight ray of a character starts inside its own capsule.
  GameObject& self = engine.CreateObject("Self");
  self.AddComponent<CapsuleCollider>();
  Box("Wall", {0, 0, 6});
  auto hit = world.Raycast({0, 0, 0}, kForwardRay, 50.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject().name(), "Wall");
  std::vector<RaycastHit> hits;
  EXPECT_EQ(world.RaycastAll({0, 0, 0}, kForwardRay, hits, 50.0f), 1);
}

TEST_F(PhysicsQueryTest, SphereCastHitsWhatAThinRayMisses) {
  Box("Post", {0.8f, 0, 10});
  Box("Behind", {0, 0, -5});  // the ball starts clear of it and moves away
  EXPECT_FALSE(world.Raycast({0, 0, 0}, kForwardRay, 50.0f).has_value());
  auto hit = world.SphereCast({0, 0, 0}, 0.5f, kForwardRay, 50.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject().name(), "Post");
  // The ball stops when its side touches the post's near face at z = 9.5.
  EXPECT_GT(hit->distance, 8.9f);
  EXPECT_LT(hit->distance, 9.6f);
  EXPECT_NEAR(hit->point.z, 9.5f, 0.05f);
  EXPECT_FALSE(world.SphereCast({0, 0, 0}, 0.5f, kForwardRay, 50.0f, LayerBit(3)).has_value());
  EXPECT_FALSE(world.SphereCast({0, 0, 0}, 0.2f, kForwardRay, 50.0f).has_value());
  // A ball that starts inside a collider does not report it.
  Box("Around", {0, 0, 0}, glm::vec3(3.0f));
  auto fromInside = world.SphereCast({0, 0, 0}, 0.5f, kForwardRay, 50.0f);
  ASSERT_TRUE(fromInside.has_value());
  EXPECT_EQ(fromInside->gameObject().name(), "Post");
}

TEST_F(PhysicsQueryTest, LinecastStopsAtItsEnd) {
  Box("Target", {0, 0, 10});
  EXPECT_FALSE(world.Linecast({0, 0, 0}, {0, 0, 9}).has_value());
  auto hit = world.Linecast({0, 0, 0}, {0, 0, 20});
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
  EXPECT_FALSE(world.Linecast({0, 0, 0}, {0, 0, 20}, LayerBit(1)).has_value());
}

TEST_F(PhysicsQueryTest, TriggersAreHitUnlessTheQueryIgnoresThem) {
  GameObject& zone = Box("Zone", {0, 0, 5});
  zone.GetComponent<BoxCollider>()->SetTrigger(true);
  Box("Wall", {0, 0, 10});
  auto hit = world.Raycast({0, 0, 0}, kForwardRay, 50.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->gameObject().name(), "Zone");
  auto past = world.Raycast({0, 0, 0}, kForwardRay, 50.0f, kAllLayers, TriggerQuery::Ignore);
  ASSERT_TRUE(past.has_value());
  EXPECT_EQ(past->gameObject().name(), "Wall");
}

TEST_F(PhysicsQueryTest, CollidersFollowTheirTransformsAndParents) {
  GameObject& parent = engine.CreateObject("Cart");
  GameObject& crate = Box("Crate", {0, 0, 0});
  crate.transform().SetParent(&parent.transform());
  crate.transform().SetLocalPosition({0, 0, 10});

  // Moving the parent alone moves the child's collider (the child's version does not change).
  parent.transform().SetPosition({20, 0, 0});
  engine.Frame();
  EXPECT_FALSE(world.Raycast({0, 0, 0}, kForwardRay, 50.0f).has_value());
  auto moved = world.Raycast({20, 0, 0}, kForwardRay, 50.0f);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->gameObject().name(), "Crate");

  // Scale reaches the shape: twice as big, the near face comes 0.5 m closer.
  parent.transform().SetLocalScale(glm::vec3(2.0f));
  engine.Frame();
  auto scaled = world.Raycast({20, 0, 0}, kForwardRay, 50.0f);
  ASSERT_TRUE(scaled.has_value());
  EXPECT_NEAR(scaled->distance, 19.0f, 1e-3f);  // child now 20 out, half size 1

  // Rotation and centre: a box offset sideways in local space swings round with its object.
  GameObject& gate = Box("Gate", {-30, 0, 0});
  gate.GetComponent<BoxCollider>()->SetCenter({2, 0, 0});
  gate.transform().SetRotation(AngleAxis(-90.0f, kUp));  // local +x now points along world +z
  engine.Frame();
  auto swung = world.Raycast({-30, 0, -5}, kForwardRay, 50.0f);
  ASSERT_TRUE(swung.has_value());
  EXPECT_EQ(swung->gameObject().name(), "Gate");
  EXPECT_NEAR(swung->point.z, 1.5f, 1e-3f);
}

// Moves a cart in its frame hook and casts down where the cart goes in its
// late-frame hook, as a game component aiming at something another moved.
class CartOverRay : public Component {
 public:
  Transform* cart = nullptr;
  std::string seen;
  void OnFrame() override { cart->SetPosition({0, 0, 0}); }
  void OnLateFrame() override {
    auto hit = Physics::Raycast({0, 5, 0}, -kUp, 10.0f);
    seen = hit ? hit->gameObject().name() : "nothing";
  }
};

// A cast asked for again with the same arguments may be answered from what
// the last one found: every change that alters the answer must still show.
TEST_F(PhysicsQueryTest, ARepeatedCastSeesEveryChangeThatAltersItsAnswer) {
  Ground();
  auto below = [&](LayerMask mask = kAllLayers) -> std::string {
    auto hit = world.Raycast({0, 5, 0}, -kUp, 10.0f, mask);
    return hit ? hit->gameObject().name() : "nothing";
  };
  EXPECT_EQ(below(), "Ground");
  EXPECT_EQ(below(), "Ground");

  // A crate on a cart: the cart's move alone brings the crate over the ray.
  GameObject& cart = engine.CreateObject("Cart");
  cart.transform().SetPosition({30, 0, 0});
  GameObject& crate = Box("Crate", {0, 0, 0});
  crate.transform().SetParent(&cart.transform(), false);
  crate.transform().SetLocalPosition({0, 1, 0});
  engine.Frame();
  EXPECT_EQ(below(), "Ground");
  cart.transform().SetPosition({0, 0, 0});
  engine.Frame();
  auto onCrate = world.Raycast({0, 5, 0}, -kUp, 10.0f);
  ASSERT_TRUE(onCrate.has_value());
  EXPECT_EQ(onCrate->gameObject().name(), "Crate");
  EXPECT_NEAR(onCrate->distance, 3.5f, 1e-3f);

  // Moved away by a hook in the next frame, then back by another within one frame.
  cart.transform().SetPosition({0, 0, 30});
  engine.Frame();
  EXPECT_EQ(below(), "Ground");
  auto& mover = engine.CreateObject("Mover").AddComponent<CartOverRay>();
  mover.cart = &cart.transform();
  engine.Frame();
  EXPECT_EQ(mover.seen, "Crate");
  mover.SetEnabled(false);

  // The crate switched off, the ground taken off the mask.
  crate.GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(below(LayerBit(0)), "Ground");
  engine.FindObject("Ground")->SetLayer(3);
  EXPECT_EQ(below(LayerBit(0)), "nothing");

  // A ball falling along the ray is met a little lower every step.
  GameObject& ball = Ball("Ball", {0, 3, 0}, 0.25f);
  MakeDynamic(ball);
  engine.Frame();
  auto first = world.Raycast({0, 5, 0}, -kUp, 10.0f);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->gameObject().name(), "Ball");
  Run(0.3f);
  auto later = world.Raycast({0, 5, 0}, -kUp, 10.0f);
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->gameObject().name(), "Ball");
  EXPECT_GT(later->distance, first->distance + 0.2f);
}

TEST_F(PhysicsQueryTest, DisabledCollidersAndInactiveObjectsAreNotHit) {
  GameObject& box = Box("Box", {0, 0, 5});
  auto* collider = box.GetComponent<BoxCollider>();
  collider->SetEnabled(false);
  EXPECT_FALSE(world.Raycast({0, 0, 0}, kForwardRay).has_value());
  collider->SetEnabled(true);
  EXPECT_TRUE(world.Raycast({0, 0, 0}, kForwardRay).has_value());
  box.SetActive(false);
  EXPECT_FALSE(world.Raycast({0, 0, 0}, kForwardRay).has_value());
  box.SetActive(true);
  EXPECT_TRUE(world.Raycast({0, 0, 0}, kForwardRay).has_value());
  engine.Destroy(box);
  engine.Frame();
  EXPECT_FALSE(world.Raycast({0, 0, 0}, kForwardRay).has_value());
  EXPECT_EQ(world.colliderCount(), 0);
}

TEST_F(PhysicsQueryTest, CapsuleHeightIsReadAndShapesTheCapsule) {
  GameObject& body = engine.CreateObject("Player");
  auto& capsule = body.AddComponent<CapsuleCollider>();
  capsule.SetHeight(4.0f);
  capsule.SetRadius(0.4f);
  EXPECT_FLOAT_EQ(capsule.height(), 4.0f);
  auto top = world.Raycast({0, 10, 0}, -kUp, 20.0f);
  ASSERT_TRUE(top.has_value());
  EXPECT_NEAR(top->point.y, 2.0f, 1e-3f);
  auto side = world.Raycast({-5, 1.5f, 0}, kRight, 20.0f);
  ASSERT_TRUE(side.has_value());
  EXPECT_NEAR(side->point.x, -0.4f, 1e-3f);
  // Lying along z, the capsule is 4 m long that way.
  capsule.SetDirection(CapsuleCollider::Axis::Z);
  auto end = world.Raycast({0, 0, -10}, kForwardRay, 20.0f);
  ASSERT_TRUE(end.has_value());
  EXPECT_NEAR(end->point.z, -2.0f, 1e-3f);
}

TEST_F(PhysicsQueryTest, OverlapSphereFindsTouchingColliders) {
  Box("Near", {1, 0, 0});
  Ball("Touching", {0, 0, 1.4f});
  Box("Far", {10, 0, 0});
  Box("NearOtherLayer", {-1, 0, 0}, glm::vec3(1.0f), 9);
  std::vector<Collider*> found;
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 1.0f, found), 3);
  EXPECT_EQ(world.OverlapSphere({0, 0, 0}, 1.0f, found, ~LayerBit(9)), 2);
  for (Collider* c : found) EXPECT_NE(c->gameObject().name(), "Far");
}

TEST_F(PhysicsQueryTest, BadCastArgumentsLogAndHitNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<RaycastHit> hits;
  std::vector<Collider*> found;
  struct Case {
    const char* name;
    std::function<bool(PhysicsWorld&)> hitSomething;
  };
  const Case cases[] = {
      {"zero direction", [&](PhysicsWorld& w) { return w.Raycast({0, 0, 0}, glm::vec3(0.0f)).has_value(); }},
      {"nan direction", [&](PhysicsWorld& w) { return w.Raycast({0, 0, 0}, {nan, 0, 1}).has_value(); }},
      {"nan origin", [&](PhysicsWorld& w) { return w.Raycast({nan, 0, 0}, kForwardRay).has_value(); }},
      {"infinite origin", [&](PhysicsWorld& w) { return w.Raycast({0, inf, 0}, kForwardRay).has_value(); }},
      {"zero length", [&](PhysicsWorld& w) { return w.Raycast({0, 0, 0}, kForwardRay, 0.0f).has_value(); }},
      {"negative length", [&](PhysicsWorld& w) { return w.Raycast({0, 0, 0}, kForwardRay, -3.0f).has_value(); }},
      {"nan length", [&](PhysicsWorld& w) { return w.Raycast({0, 0, 0}, kForwardRay, nan).has_value(); }},
      {"all, zero direction", [&](PhysicsWorld& w) { return w.RaycastAll({0, 0, 0}, glm::vec3(0.0f), hits) > 0; }},
      {"sphere, negative radius",
       [&](PhysicsWorld& w) { return w.SphereCast({0, 0, 0}, -1.0f, kForwardRay).has_value(); }},
      {"sphere, nan origin", [&](PhysicsWorld& w) { return w.SphereCast({0, nan, 0}, 0.5f, kForwardRay).has_value(); }},
      {"line of zero length", [&](PhysicsWorld& w) { return w.Linecast({0, 0, 5}, {0, 0, 5}).has_value(); }},
      {"line to nan", [&](PhysicsWorld& w) { return w.Linecast({0, 0, 0}, {0, 0, nan}).has_value(); }},
      {"overlap, nan centre", [&](PhysicsWorld& w) { return w.OverlapSphere({nan, 0, 0}, 1.0f, found) > 0; }},
      {"overlap, zero radius", [&](PhysicsWorld& w) { return w.OverlapSphere({0, 0, 5}, 0.0f, found) > 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world each time: a world logs each kind of bad cast only now and then.
    Engine fresh(EngineConfig{});
    PhysicsWorld& w = InstallPhysics(fresh);
    fresh.CreateObject("Box").AddComponent<BoxCollider>();
    ClearRecentLog();
    EXPECT_FALSE(c.hitSomething(w));
    EXPECT_TRUE(LogHas("physics: ")) << "no log line";
  }
  // An infinite length is cut to the longest cast, not refused.
  Box("Box", {0, 0, 5});
  EXPECT_TRUE(world.Raycast({0, 0, 0}, kForwardRay, inf).has_value());
}

TEST_F(PhysicsQueryTest, RepeatedBadCastsDoNotFloodTheLog) {
  for (int i = 0; i < 50; ++i) world.Raycast({0, 0, 0}, glm::vec3(0.0f));
  int lines = 0;
  for (const std::string& line : RecentLog(200)) lines += line.find("no direction") != std::string::npos;
  EXPECT_EQ(lines, 2);  // the 1st and the 10th
}

TEST_F(PhysicsQueryTest, ColliderMovedToAPositionThatIsNotANumberStaysPut) {
  GameObject& box = Box("Box", {0, 0, 5});
  box.transform().SetPosition({std::numeric_limits<float>::quiet_NaN(), 0, 0});
  engine.Frame();
  EXPECT_TRUE(LogHas("not a number"));
  auto hit = world.Raycast({0, 0, 0}, kForwardRay);
  ASSERT_TRUE(hit.has_value());
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
}

}  // namespace
}  // namespace marksman::platform::testing
