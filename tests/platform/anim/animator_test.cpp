// The animator: triggers and conditions moving the state machine, exit times,
// normalised time, blends, and the poses its clips give the children.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace marksman::platform {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A weapon with a model child: "Idle", "Lower" on "Switch" (0.5 s, the model
// sinks 0.3), "Raise" on "SwitchReverse" and back to "Idle" at its end.
std::shared_ptr<const AnimatorController> WeaponController() {
  AnimationClipDef lower;
  lower.name = "lower";
  lower.AddPosition("Model", {{0.0f, {0, 0, 0}}, {0.5f, {0, -0.3f, 0}}}, KeyInterpolation::Linear);
  AnimationClipDef raise;
  raise.name = "raise";
  raise.AddPosition("Model", {{0.0f, {0, -0.3f, 0}}, {0.25f, {0, 0, 0}}}, KeyInterpolation::Linear);

  AnimatorControllerDef def;
  def.name = "weapon";
  def.AddTrigger("Switch").AddTrigger("SwitchReverse").AddTrigger("Neutral");
  def.AddState("Idle").AddState("Lower", AnimationClip::Create(lower)).AddState("Raise", AnimationClip::Create(raise));
  def.AddTransition("Idle", "Lower").WhenTrigger("Switch");
  def.AddTransition("Lower", "Raise").WhenTrigger("SwitchReverse");
  def.AddTransition("Raise", "Idle").AfterExitTime(1.0f);
  return AnimatorController::Create(def);
}

class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() : engine(EngineConfig{}) { InstallAnimation(engine); }

  // An object "Weapon" with a child "Model" at rest at (0, 0.1, 0), animated by `controller`.
  Animator& MakeAnimated(std::shared_ptr<const AnimatorController> controller) {
    GameObject& root = engine.CreateObject("Weapon");
    model = &engine.CreateObject("Model", &root.transform());
    model->transform().SetLocalPosition({0.0f, 0.1f, 0.0f});
    return root.AddComponent<Animator>(std::move(controller));
  }

  Engine engine;
  GameObject* model = nullptr;
};

TEST_F(AnimatorTest, TriggersMoveTheStateMachineAndAreUsedUp) {
  Animator& anim = MakeAnimated(WeaponController());
  engine.Frame();
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Idle"));

  // A trigger that the playing state does not test waits, set, for a state that does.
  anim.SetTrigger("SwitchReverse");
  engine.Frames(3);
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Idle"));
  EXPECT_TRUE(anim.IsTriggerSet("SwitchReverse"));

  // Set in an every-frame hook (here: before the frame), taken within the same frame.
  anim.SetTrigger("Switch");
  engine.Frame();
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Lower"));
  EXPECT_FALSE(anim.IsTriggerSet("Switch"));
  // The waiting trigger is taken on the next frame, out of "Lower".
  engine.Frame();
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Raise"));
  EXPECT_FALSE(anim.IsTriggerSet("SwitchReverse"));

  // "Raise" lasts 0.25 s and leaves by its exit time.
  engine.Frames(14);
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Raise"));
  engine.Frames(2);
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Idle"));

  // A reset trigger is not taken.
  anim.SetTrigger("Switch");
  anim.ResetTrigger("Switch");
  engine.Frame();
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Idle"));
}

TEST_F(AnimatorTest, NormalisedTimeCountsPlaysAndFollowsSpeed) {
  Animator& anim = MakeAnimated(WeaponController());
  engine.Frame();
  anim.SetTrigger("Switch");
  engine.Frame();  // enters "Lower" at 0
  ASSERT_TRUE(anim.CurrentStateInfo().IsName("Lower"));
  EXPECT_FLOAT_EQ(anim.CurrentStateInfo().normalizedTime, 0.0f);
  EXPECT_FLOAT_EQ(anim.CurrentStateInfo().length, 0.5f);

  engine.Frames(15);  // 0.25 s of a 0.5 s clip
  EXPECT_NEAR(anim.CurrentStateInfo().normalizedTime, 0.5f, 1e-4f);
  EXPECT_NEAR(model->transform().LocalPosition().y, -0.15f, 1e-4f);

  anim.SetSpeed(2.0f);
  engine.Frames(15);  // 0.25 s at double speed: the rest of the clip
  EXPECT_NEAR(anim.CurrentStateInfo().normalizedTime, 1.5f, 1e-4f);
  // Past its end a clip that does not loop holds its last pose; the time runs on.
  EXPECT_NEAR(model->transform().LocalPosition().y, -0.3f, 1e-5f);
  engine.Frames(15);
  EXPECT_NEAR(anim.CurrentStateInfo().normalizedTime, 2.5f, 1e-4f);

  // Time scale 0 stops the animator unless it counts real time.
  anim.SetSpeed(1.0f);
  Time::SetScale(0.0f);
  engine.Frames(6);
  EXPECT_NEAR(anim.CurrentStateInfo().normalizedTime, 2.5f, 1e-4f);
  anim.unscaledTime = true;
  engine.Frames(6);
  EXPECT_NEAR(anim.CurrentStateInfo().normalizedTime, 2.7f, 1e-4f);
  Time::SetScale(1.0f);

  // Bad speeds are refused with a safe value.
  anim.SetSpeed(-3.0f);
  EXPECT_EQ(anim.speed(), 0.0f);
}

TEST_F(AnimatorTest, LoopingStateWrapsAndOffersItsExitEveryLoop) {
  AnimationClipDef bob;
  bob.name = "bob";
  bob.loop = true;
  bob.length = 1.0f;
  bob.AddPosition("Model", {{0.0f, {0, 0, 0}}, {0.5f, {0, 1, 0}}, {1.0f, {0, 0, 0}}}, KeyInterpolation::Linear);
  AnimatorControllerDef def;
  def.name = "bobber";
  def.AddBool("Stop");
  def.AddState("Bob", AnimationClip::Create(bob)).AddState("Still");
  // Leaves at 0.9 of a loop, and only once "Stop" is set.
  def.AddTransition("Bob", "Still").WhenTrue("Stop").AfterExitTime(0.9f);
  Animator& anim = MakeAnimated(AnimatorController::Create(def));

  engine.Frames(75);  // 1.25 s: a quarter into the second loop
  EXPECT_NEAR(anim.CurrentStateInfo().normalizedTime, 1.25f, 1e-3f);
  EXPECT_NEAR(model->transform().LocalPosition().y, 0.5f, 1e-3f);

  anim.SetBool("Stop", true);
  engine.Frames(36);  // up to 1.85: not yet at this loop's exit
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Bob"));
  engine.Frames(4);  // crosses 1.9
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Still"));
  // A state without a clip gives the resting pose back.
  EXPECT_NEAR(model->transform().LocalPosition().y, 0.1f, 1e-6f);
}

TEST_F(AnimatorTest, PlayByNameRestartsAndExitTimeReturns) {
  // The hit target: "backchain" swings the board back 80 degrees and returns to "Idle".
  AnimationClipDef swing;
  swing.name = "backchain";
  swing.AddRotation("Model", {{0.0f, {0, 0, 0}}, {0.2f, {-80, 0, 0}}, {0.6f, {0, 0, 0}}}, KeyInterpolation::Linear);
  AnimatorControllerDef def;
  def.name = "target";
  def.AddBool("Destroy");
  def.AddState("Idle").AddState("backchain", AnimationClip::Create(swing)).AddState("Fallen");
  def.AddTransition("backchain", "Idle").AfterExitTime();
  def.AddAnyStateTransition("Fallen").WhenTrue("Destroy");
  Animator& anim = MakeAnimated(AnimatorController::Create(def));

  engine.Frame();
  anim.Play("backchain");
  engine.Frames(12);  // 0.2 s: fully back
  EXPECT_NEAR(AngleBetween(model->transform().LocalRotation(), glm::quat(1, 0, 0, 0)), 80.0f, 0.05f);

  // Hit again: plays again from the start.
  anim.Play("backchain");
  EXPECT_FLOAT_EQ(anim.CurrentStateInfo().normalizedTime, 0.0f);
  engine.Frames(6);
  EXPECT_NEAR(anim.CurrentStateInfo().normalizedTime, 0.1f / 0.6f, 1e-4f);
  engine.Frames(31);
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Idle"));
  EXPECT_NEAR(AngleBetween(model->transform().LocalRotation(), glm::quat(1, 0, 0, 0)), 0.0f, 0.05f);

  // Play at a given point of the clip.
  anim.Play("backchain", 0.5f);
  EXPECT_NEAR(anim.CurrentStateInfo().normalizedTime, 0.5f, 1e-6f);

  // A bool taken from any state, and not taken again while its state plays.
  anim.SetBool("Destroy", true);
  engine.Frame();
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Fallen"));
  engine.Frames(30);
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Fallen"));
  EXPECT_NEAR(anim.CurrentStateInfo().normalizedTime, 0.5f, 1e-3f);
}

TEST_F(AnimatorTest, IntegerConditionsPickTheState) {
  // The NPC's "AnimState": 0 idle, 1 walk, 2 run, 3 attack, and the trigger "Attack".
  AnimatorControllerDef def;
  def.name = "npc";
  def.AddInt("AnimState").AddTrigger("Attack");
  def.AddState("Idle").AddState("Walk").AddState("Run").AddState("Shoot");
  def.AddAnyStateTransition("Idle").WhenEquals("AnimState", 0);
  def.AddAnyStateTransition("Walk").WhenEquals("AnimState", 1);
  def.AddAnyStateTransition("Run").When("AnimState", ConditionMode::Greater, 1.5f).When("AnimState", ConditionMode::Less, 2.5f);
  def.AddAnyStateTransition("Shoot").WhenTrigger("Attack").WhenEquals("AnimState", 3);
  Animator& anim = MakeAnimated(AnimatorController::Create(def));

  struct Case {
    int animState;
    bool attack;
    const char* expected;
  };
  const Case cases[] = {{1, false, "Walk"}, {2, false, "Run"}, {3, false, "Run"},
                        {3, true, "Shoot"}, {0, false, "Idle"}, {7, false, "Idle"}};
  for (const Case& c : cases) {
    anim.SetInteger("AnimState", c.animState);
    if (c.attack) anim.SetTrigger("Attack");
    engine.Frame();
    EXPECT_TRUE(anim.CurrentStateInfo().IsName(c.expected))
        << "AnimState " << c.animState << " gave " << anim.CurrentStateInfo().name;
    EXPECT_EQ(anim.GetInteger("AnimState"), c.animState);
  }
}

// A state whose ways out wait on parameters alone is not looked at again
// while they stay as they were; any change to one, after however long, is seen
// in the next frame, and so is a state played anew.
TEST_F(AnimatorTest, AParameterChangedAfterALongStillSpellMovesTheStateAtOnce) {
  AnimatorControllerDef def;
  def.name = "still";
  def.AddBool("Flag").AddFloat("Amount").AddInt("Mode").AddTrigger("Go");
  def.AddState("Idle").AddState("ByBool").AddState("ByFloat").AddState("ByInt").AddState("ByTrigger");
  def.AddTransition("Idle", "ByBool").WhenTrue("Flag");
  def.AddTransition("Idle", "ByFloat").When("Amount", ConditionMode::Greater, 0.5f);
  def.AddTransition("Idle", "ByInt").WhenEquals("Mode", 2);
  def.AddTransition("Idle", "ByTrigger").WhenTrigger("Go");
  Animator& anim = MakeAnimated(AnimatorController::Create(def));

  struct Case {
    const char* expected;
    std::function<void()> near;  // a change that does not open the way
    std::function<void()> open;
    std::function<void()> close;
  };
  const Case cases[] = {
      {"ByBool", [&] { anim.SetBool("Flag", false); }, [&] { anim.SetBool("Flag", true); },
       [&] { anim.SetBool("Flag", false); }},
      {"ByFloat", [&] { anim.SetFloat("Amount", 0.4f); }, [&] { anim.SetFloat("Amount", 0.6f); },
       [&] { anim.SetFloat("Amount", 0.0f); }},
      {"ByInt", [&] { anim.SetInteger("Mode", 1); }, [&] { anim.SetInteger("Mode", 2); },
       [&] { anim.SetInteger("Mode", 0); }},
      {"ByTrigger", [&] { anim.ResetTrigger("Go"); }, [&] { anim.SetTrigger("Go"); }, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    anim.Play("Idle");
    engine.Frames(30);
    c.near();
    engine.Frames(5);
    ASSERT_TRUE(anim.CurrentStateInfo().IsName("Idle")) << anim.CurrentStateInfo().name;
    c.open();
    engine.Frame();
    EXPECT_TRUE(anim.CurrentStateInfo().IsName(c.expected)) << anim.CurrentStateInfo().name;
    // Back in the state with the way still open: it is taken again at once.
    anim.Play("Idle");
    engine.Frame();
    EXPECT_TRUE(anim.CurrentStateInfo().IsName(c.expected) || c.expected == std::string("ByTrigger"))
        << "played anew: " << anim.CurrentStateInfo().name;
    c.close();
  }
}

// A rotation track keeps what each pair of keys' spherical blend needs from
// when the clip was made; a sample is still, bit for bit, the normalised
// spherical blend of its two keys: near keys, far ones, keys on either side
// of the sphere, at every point between.
TEST(AnimationClipSampling, ARotationIsTheSphericalBlendOfItsKeysBitForBit) {
  AnimationClipDef def;
  def.name = "turns";
  const std::vector<KeyDef> keys = {{0.0f, {0, 0, 0}},     {1.0f, {0, 0.001f, 0}}, {2.0f, {-80, 10, 5}},
                                    {3.0f, {100, -170, 30}}, {4.0f, {170, 20, -90}},  {5.0f, {170, 20, -90}}};
  def.AddRotation("", keys, KeyInterpolation::Linear);
  def.AddRotation("Smooth", keys, KeyInterpolation::Smooth);
  const auto clip = AnimationClip::Create(def);
  for (const AnimationClip::Track& track : clip->tracks()) {
    SCOPED_TRACE(track.path);
    ASSERT_EQ(track.rotations.size(), keys.size());
    for (int step = 0; step <= 500; ++step) {
      const float t = 5.0f * static_cast<float>(step) / 500.0f;
      const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(t), keys.size() - 1);
      float f = i + 1 < keys.size() ? (t - keys[i].time) / (keys[i + 1].time - keys[i].time) : 0.0f;
      if (track.interpolation == KeyInterpolation::Smooth) f = f * f * (3.0f - 2.0f * f);
      const glm::quat want = f <= 0.0f || i + 1 >= keys.size()
                                 ? track.rotations[i]
                                 : glm::normalize(glm::slerp(track.rotations[i], track.rotations[i + 1], f));
      const glm::quat got = clip->SampleRotation(track, t);
      EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "at " << t << " s";
    }
  }
}

TEST_F(AnimatorTest, BlendPassesThroughBothPoses) {
  AnimationClipDef up;
  up.name = "up";
  up.AddPosition("Model", {{0.0f, {0, 1, 0}}});
  AnimatorControllerDef def;
  def.name = "blend";
  def.AddTrigger("Go");
  def.AddState("Rest").AddState("Up", AnimationClip::Create(up));
  def.AddTransition("Rest", "Up").WhenTrigger("Go").Blend(0.2f);
  Animator& anim = MakeAnimated(AnimatorController::Create(def));

  engine.Frame();
  anim.SetTrigger("Go");
  engine.Frame();  // the blend starts
  EXPECT_TRUE(anim.IsInTransition());
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Rest"));
  EXPECT_TRUE(anim.NextStateInfo().IsName("Up"));
  engine.Frames(6);  // 0.1 s of 0.2
  EXPECT_NEAR(model->transform().LocalPosition().y, 0.55f, 1e-3f);
  engine.Frames(7);
  EXPECT_FALSE(anim.IsInTransition());
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Up"));
  EXPECT_NEAR(model->transform().LocalPosition().y, 1.0f, 1e-6f);

  anim.CrossFade("Rest", 0.1f);
  engine.Frames(7);
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Rest"));
  EXPECT_NEAR(model->transform().LocalPosition().y, 0.1f, 1e-6f);
}

TEST_F(AnimatorTest, SwitchedOffAndOnStartsOverWithDefaults) {
  Animator& anim = MakeAnimated(WeaponController());
  engine.Frame();
  anim.SetTrigger("Switch");
  engine.Frames(10);
  ASSERT_TRUE(anim.CurrentStateInfo().IsName("Lower"));
  // A trigger set on the way out does not fire on the way back in.
  anim.SetTrigger("SwitchReverse");
  anim.gameObject().SetActive(false);
  engine.Frames(3);
  anim.gameObject().SetActive(true);
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Idle"));
  EXPECT_FALSE(anim.IsTriggerSet("SwitchReverse"));
  engine.Frame();
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Idle"));
  EXPECT_NEAR(model->transform().LocalPosition().y, 0.1f, 1e-6f);
}

TEST_F(AnimatorTest, CopiesAnimateTheirOwnChildren) {
  Animator& anim = MakeAnimated(WeaponController());
  engine.Frame();
  GameObject& copy = engine.Instantiate(anim.gameObject(), {5, 0, 0}, glm::quat(1, 0, 0, 0));
  Animator* copied = copy.GetComponent<Animator>();
  ASSERT_NE(copied, nullptr);
  GameObject* copiedModel = copy.Child("Model");
  ASSERT_NE(copiedModel, nullptr);
  copied->SetTrigger("Switch");
  engine.Frames(31);
  EXPECT_NEAR(copiedModel->transform().LocalPosition().y, -0.3f, 1e-5f);
  EXPECT_NEAR(model->transform().LocalPosition().y, 0.1f, 1e-6f);
}

TEST_F(AnimatorTest, AHeldEndPoseIsStillWrittenOverMovesAndLeftWhenTheStateChanges) {
  Animator& anim = MakeAnimated(WeaponController());
  engine.Frame();
  anim.SetTrigger("Switch");
  engine.Frames(40);  // past the 0.5 s of "Lower": its last pose holds
  ASSERT_TRUE(anim.CurrentStateInfo().IsName("Lower"));
  EXPECT_FLOAT_EQ(model->transform().LocalPosition().y, -0.3f);

  // Game code moves the animated part: the held pose is written over it next frame.
  model->transform().SetLocalPosition({5, 5, 5});
  engine.Frame();
  EXPECT_EQ(model->transform().LocalPosition(), glm::vec3(0, -0.3f, 0));

  // Leaving the held state samples the next one from its start.
  anim.SetTrigger("SwitchReverse");
  engine.Frames(2);
  ASSERT_TRUE(anim.CurrentStateInfo().IsName("Raise"));
  EXPECT_NEAR(model->transform().LocalPosition().y, -0.3f + 0.3f * kFrame / 0.25f, 1e-5f);

  // "Idle" has no clip: the resting pose holds, and is written back over a move too.
  engine.Frames(20);
  ASSERT_TRUE(anim.CurrentStateInfo().IsName("Idle"));
  EXPECT_FLOAT_EQ(model->transform().LocalPosition().y, 0.1f);
  model->transform().SetLocalPosition({0, 2, 0});
  engine.Frame();
  EXPECT_FLOAT_EQ(model->transform().LocalPosition().y, 0.1f);

  // Played again after holding its end: starts over.
  anim.Play("Lower");
  engine.Frames(40);
  anim.Play("Lower");
  engine.Frame();
  EXPECT_NEAR(model->transform().LocalPosition().y, -0.3f * kFrame / 0.5f, 1e-5f);
}

TEST(AnimatorBadInput, UnknownNamesAreLoggedOnceAndIgnored) {
  Engine engine(EngineConfig{});
  InstallAnimation(engine);
  GameObject& root = engine.CreateObject("Target");
  Animator& anim = root.AddComponent<Animator>(WeaponController());
  ClearRecentLog();
  for (int i = 0; i < 3; ++i) {
    anim.SetTrigger("Fire");
    anim.SetBool("Switch", true);  // a trigger, not a bool
    anim.Play("NoSuchState");
    EXPECT_FALSE(anim.GetBool("Destroy"));
    EXPECT_EQ(anim.GetInteger("AnimState"), 0);
    engine.Frame();
  }
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Idle"));
  const std::vector<std::string> log = RecentLog(50);
  auto count = [&](const std::string& needle) {
    return std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(needle) != std::string::npos; });
  };
  EXPECT_EQ(count("no parameter \"Fire\""), 1);
  EXPECT_EQ(count("\"Switch\" is a trigger, not a bool"), 1);
  EXPECT_EQ(count("no state \"NoSuchState\""), 1);
  EXPECT_EQ(count("no parameter \"Destroy\""), 1);
  // The clip names a child that the object does not have: logged, the rest still runs.
  EXPECT_EQ(count("clip \"lower\" moves \"Model\", which is not below it"), 1);

  // Without a controller nothing moves and nothing breaks.
  GameObject& bare = engine.CreateObject("Bare");
  Animator& empty = bare.AddComponent<Animator>();
  empty.SetTrigger("Switch");
  empty.Play("Idle");
  engine.Frame();
  EXPECT_EQ(empty.CurrentStateInfo().state, -1);
  EXPECT_FLOAT_EQ(empty.CurrentStateInfo().normalizedTime, 0.0f);
}

TEST(AnimatorWithoutService, AdvancesItself) {
  Engine engine(EngineConfig{});
  GameObject& root = engine.CreateObject("Weapon");
  GameObject& model = engine.CreateObject("Model", &root.transform());
  Animator& anim = root.AddComponent<Animator>(WeaponController());
  engine.Frame();
  anim.SetTrigger("Switch");
  engine.Frames(16);
  EXPECT_TRUE(anim.CurrentStateInfo().IsName("Lower"));
  EXPECT_GT(anim.CurrentStateInfo().normalizedTime, 0.4f);
  EXPECT_LT(model.transform().LocalPosition().y, -0.1f);
}

}  // namespace
}  // namespace marksman::platform
