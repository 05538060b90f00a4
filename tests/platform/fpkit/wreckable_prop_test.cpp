// Wreckable props: damage adds up, the prop breaks once into debris that flies
// and disappears, and the blast pushes loose bodies away.
#include "fpkit_fixture.h"
#include "platform/fpkit/wreckable_prop.h"
#include "platform/physics/rigid_body.h"

namespace marksman::platform::testing {
namespace {

// Drives WreckableProp through ApplyDamage and checks the world around it. The first test wears
// the hit points down in steps and follows the default debris until it is gone; the second swaps
// in a debris template and places a loose body beside the prop. Breaking shows as soon as
// ApplyDamage returns, but removing the prop and moving the debris take stepped frames, so the
// checks are split around engine.Frame() and Run().
class WreckablePropTest : public FpkitFixture {};

TEST_F(WreckablePropTest, BreaksWhenItsHitPointsRunOutAndOnlyOnce) {
  Box("Ground", {0, -0.5f, 0}, {40, 1, 40});
  GameObject& crate = Box("Destroy", {0, 0.5f, 10});
  WreckableProp& prop = crate.AddComponent<WreckableProp>();
  prop.hitPoints = 150.0f;
  prop.debrisLifetime = 2.0f;
  engine.Frame();

  prop.ApplyDamage(100.0f);
  EXPECT_FALSE(prop.broken());
  EXPECT_FLOAT_EQ(prop.hitPoints, 50.0f);
  prop.ApplyDamage(-30.0f);
  EXPECT_FLOAT_EQ(prop.hitPoints, 50.0f) << "negative damage heals nothing";

  prop.ApplyDamage(100.0f);
  EXPECT_TRUE(prop.broken());
  // The ray runs level at 0.5, above the ground's top at y = 0, so the ground cannot be what it
  // hits.
  EXPECT_FALSE(world.Raycast({0, 0.5f, 0}, kForward, 100.0f).has_value()) << "out of the world at once";
  prop.ApplyDamage(100.0f);  // the second blast of the same hit finds it broken

  Ref<GameObject> crateRef(crate);
  std::vector<GameObject*> pieces = engine.FindAllObjects("Destroy piece");
  // Counted after the extra ApplyDamage, so a second set of pieces would show here as 16.
  ASSERT_EQ(pieces.size(), 8u);
  // Raw pointers would dangle once the debris is destroyed; a Ref can still be asked whether its
  // object is alive.
  std::vector<Ref<GameObject>> pieceRefs(pieces.begin(), pieces.end());
  engine.Frame();
  EXPECT_FALSE(crateRef.alive());
  Run(0.3f);
  float moved = 0.0f;
  for (auto& p : pieceRefs) moved += glm::length(p->transform().Position() - glm::vec3(0, 0.5f, 10));
  EXPECT_GT(moved / 8.0f, 0.5f) << "the debris flies off";
  // With the 0.3 s above this makes 2.3 s, past the debrisLifetime of 2.
  Run(2.0f);
  for (auto& p : pieceRefs) EXPECT_FALSE(p.alive()) << "the debris disappears";
}

TEST_F(WreckablePropTest, ATemplateReplacesThePlainPiecesAndTheBlastPushesNeighbours) {
  GameObject& crate = Box("Destroy", {0, 0, 10});
  WreckableProp& prop = crate.AddComponent<WreckableProp>();
  prop.debrisTemplate = std::make_shared<const Prefab>(Prefab{"Planks", [](GameObject& root) {
    for (int i = 0; i < 3; ++i) {
      GameObject& plank = Engine::Current().CreateObject("Plank", &root.transform());
      plank.transform().SetLocalPosition({0.2f * static_cast<float>(i - 1), 0.0f, 0.0f});
      plank.AddComponent<BoxCollider>().SetSize({0.1f, 0.1f, 0.4f});
      plank.AddComponent<RigidBody>().SetUseGravity(false);
    }
  }});
  // Differs from the prop only in x, so a push away from the blast shows as positive x velocity.
  GameObject& can = Box("Can", {1.5f, 0, 10}, glm::vec3(0.3f));
  RigidBody& canBody = can.AddComponent<RigidBody>();
  canBody.SetUseGravity(false);
  engine.Frame();

  prop.ApplyDamage(100.0f);
  EXPECT_TRUE(engine.FindAllObjects("Destroy piece").empty());
  std::vector<GameObject*> planks = engine.FindAllObjects("Plank");
  ASSERT_EQ(planks.size(), 3u);
  for (GameObject* p : planks) EXPECT_GT(glm::length(p->GetComponent<RigidBody>()->velocity()), 1.0f);
  Run(0.1f);
  EXPECT_GT(canBody.velocity().x, 0.1f) << "pushed away from the blast";
}

}  // namespace
}  // namespace marksman::platform::testing
