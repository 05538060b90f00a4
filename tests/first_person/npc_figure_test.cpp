// The visible NPC: its parts, its meshes and the animator's answers to
// "AnimState", "Attack", "Hit" and "Dead".
#include <string>

#include <gtest/gtest.h>

#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/render/mesh_renderer.h"
#include "scenes/npc_figure.h"

namespace marksman::testing {
namespace {

class NpcFigureTest : public ::testing::Test {
 protected:
  NpcFigureTest() : engine(platform::EngineConfig{}) { platform::InstallAnimation(engine); }
  std::string State() const { return std::string(figure.animator->CurrentStateInfo().name); }
  void Run(float seconds) { engine.Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }

  platform::Engine engine;
  NpcFigure figure;
};

TEST_F(NpcFigureTest, TheFigureHasItsJointsAndAMeshForEveryPart) {
  platform::GameObject& npc = engine.CreateObject("NPC");
  figure = BuildNpcFigure(npc);
  ASSERT_NE(figure.model, nullptr);
  EXPECT_EQ(figure.model->transform().Parent(), &npc.transform());
  for (const char* joint : {"Hips", "Hips/Torso", "Hips/Torso/Head", "Hips/Torso/ArmL", "Hips/Torso/ArmR",
                            "Hips/Torso/Rifle/Muzzle", "Hips/LegL", "Hips/LegR"}) {
    EXPECT_NE(figure.model->transform().Find(joint), nullptr) << joint;
  }
  EXPECT_TRUE(figure.meshes);
  EXPECT_EQ(figure.parts.size(), 9u);  // hips, chest, head, two arms, two legs, rifle, tracer
  for (const NpcFigurePart& part : figure.parts) EXPECT_NE(part.object->GetComponent<platform::MeshRenderer>(), nullptr);
  EXPECT_FALSE(figure.tracer->activeSelf());
  // The eyes stand where the agent looks from.
  const float headTop = figure.head->transform().Position().y + 0.07f + 0.12f;
  EXPECT_NEAR(headTop, 1.8f, 0.05f);
  EXPECT_LT(kNpcFigureEyeHeight, headTop);
}

TEST_F(NpcFigureTest, TheAnimatorAnswersAnimStateAttackAndDead) {
  platform::GameObject& npc = engine.CreateObject("NPC");
  figure = BuildNpcFigure(npc);
  engine.Frame();
  EXPECT_EQ(State(), "Idle");
  struct Step {
    int animState;
    const char* state;
  };
  for (const Step step : {Step{1, "Walk"}, Step{2, "Run"}, Step{3, "Aim"}, Step{0, "Idle"}, Step{3, "Aim"}}) {
    SCOPED_TRACE(step.state);
    figure.animator->SetInteger("AnimState", step.animState);
    Run(0.3f);
    EXPECT_EQ(State(), step.state);
  }
  // The shot's kick plays over the aim, then the figure takes up its stance again.
  figure.animator->SetTrigger("Attack");
  engine.Frame();
  Run(0.1f);
  EXPECT_EQ(State(), "Fire");
  Run(0.7f);
  EXPECT_EQ(State(), "Aim");
  figure.animator->SetInteger("AnimState", 0);
  Run(0.3f);
  EXPECT_EQ(State(), "Idle");

  // A hit it stands up to staggers it back a step, and it takes up its stance again.
  const glm::vec3 hipsUp = figure.hips->transform().LocalPosition();
  figure.animator->SetTrigger("Hit");
  Run(0.15f);
  EXPECT_EQ(State(), "Stagger");
  EXPECT_LT(figure.hips->transform().LocalPosition().z, hipsUp.z - 0.08f) << "the hips go back with the step";
  EXPECT_GT(platform::AngleBetween(glm::quat(1, 0, 0, 0), figure.torso->transform().LocalRotation()), 10.0f)
      << "the torso jerks back";
  Run(0.7f);
  EXPECT_EQ(State(), "Idle");
  EXPECT_NEAR(figure.hips->transform().LocalPosition().z, hipsUp.z, 0.01f);

  // Walking swings the legs; a fall lays the hips down, and nothing raises them again.
  const glm::quat legAtRest = figure.model->transform().Find("Hips/LegL")->LocalRotation();
  figure.animator->SetInteger("AnimState", 1);
  Run(0.4f);
  EXPECT_GT(platform::AngleBetween(legAtRest, figure.model->transform().Find("Hips/LegL")->LocalRotation()), 10.0f);
  figure.animator->SetBool("Dead", true);
  Run(1.5f);
  EXPECT_EQ(State(), "Dead");
  EXPECT_LT(figure.hips->transform().LocalPosition().y, 0.3f);
  EXPECT_GT(platform::AngleBetween(glm::quat(1, 0, 0, 0), figure.hips->transform().LocalRotation()), 75.0f)
      << "it lies on the ground, not stands flinching";
  figure.animator->SetInteger("AnimState", 2);
  figure.animator->SetTrigger("Attack");
  figure.animator->SetTrigger("Hit");
  Run(0.5f);
  EXPECT_EQ(State(), "Dead");
}

}  // namespace
}  // namespace marksman::testing
