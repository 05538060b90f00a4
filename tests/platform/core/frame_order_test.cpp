// The order in which the engine calls components, and when objects come and go.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace marksman::platform {
namespace {

using marksman::testing::EngineTest;

// Components write "id:hook" lines into this shared log as the engine calls them, and the tests
// drive frames, activation and destruction, then compare the log with the expected order. The
// fixture empties the log before a test, and reading it through Take() empties it again, so an
// expectation covers just the calls since the last read. The service lookup and debug drawing
// tests further down build their own engine and do not use the log.
std::vector<std::string> gCalls;

// Logs its hooks under its id. fieldSeenOnCreate copies field at the moment OnCreate runs, so a
// test can tell whether a value was set before or after creation; -1 means OnCreate has not run
// yet.
class Recorder : public Component {
 public:
  explicit Recorder(std::string name) : id(std::move(name)) {}
  std::string id;
  int fieldSeenOnCreate = -1;
  int field = 0;

  void OnCreate() override {
    fieldSeenOnCreate = field;
    gCalls.push_back(id + ":create");
  }
  void OnEnable() override { gCalls.push_back(id + ":enable"); }
  void OnStart() override { gCalls.push_back(id + ":start"); }
  void OnPhysicsStep() override { gCalls.push_back(id + ":physics"); }
  void OnFrame() override {
    gCalls.push_back(id + ":frame");
    // Without the flag a further endless Tick would start on each frame and the routine lines
    // would multiply.
    if (!routineStarted) {
      routineStarted = true;
      StartRoutine(Tick());
    }
  }
  void OnLateFrame() override { gCalls.push_back(id + ":late"); }
  void OnDisable() override { gCalls.push_back(id + ":disable"); }
  void OnDestroy() override { gCalls.push_back(id + ":destroy"); }

  // Has no end of its own and logs after the wait, so a Tick started in one frame's OnFrame logs
  // its first line in the following frame.
  Routine Tick() {
    for (;;) {
      co_await NextFrame{};
      gCalls.push_back(id + ":routine");
    }
  }
  bool routineStarted = false;
};

class FrameOrderTest : public EngineTest {
 protected:
  void SetUp() override { gCalls.clear(); }
  // Hands the log over and leaves an empty one in a single step, so a bare Take() also serves to
  // drop calls a test does not care about.
  std::vector<std::string> Take() { return std::exchange(gCalls, {}); }
};

TEST_F(FrameOrderTest, OneFrameRunsHooksInFrameOrderAndAddOrder) {
  GameObject& a = engine.CreateObject("a");
  GameObject& b = engine.CreateObject("b");
  // The second object gets its component first, which separates the two possible orders: b1 leads
  // throughout, so the order follows the adding of components and not the creation of objects.
  b.AddComponent<Recorder>("b1");
  a.AddComponent<Recorder>("a1");
  EXPECT_EQ(Take(), (std::vector<std::string>{"b1:create", "b1:enable", "a1:create", "a1:enable"}));

  // At 1/60 s a frame, the first physics step falls in the second frame.
  engine.Frame();
  EXPECT_EQ(Take(), (std::vector<std::string>{"b1:start", "a1:start", "b1:frame", "a1:frame", "b1:late", "a1:late"}));
  engine.Frame();
  // Each phase runs through both components before the next phase begins. Routines resume between
  // the frame and late hooks, and their first lines appear here because Tick was started in the
  // previous frame.
  EXPECT_EQ(Take(), (std::vector<std::string>{"b1:physics", "a1:physics", "b1:frame", "a1:frame", "b1:routine",
                                              "a1:routine", "b1:late", "a1:late"}));
}

// Hooks declared where the engine cannot see them, or inherited from a
// component that has them, are still called; a plain component's empty
// hooks are skipped, which nothing can tell apart from calling them.
class Hidden : public Component {
 private:
  // Private in this class, but a virtual call made through Component still reaches it, since
  // access is checked against the type named in the call.
  void OnFrame() override { gCalls.push_back("hidden:frame"); }
};
// Adds no hook, so whatever is logged under "heir" comes from the inherited overrides.
class Heir : public Recorder {
 public:
  Heir() : Recorder("heir") {}
};
class Plain : public Component {};

TEST_F(FrameOrderTest, EveryHookWithABodyIsCalledWhereverItIsDeclared) {
  static_assert(HookMask<Plain>() == 0);
  // The mask holds just the hooks that repeat from frame to frame. Recorder also overrides
  // OnCreate, OnEnable, OnStart, OnDisable and OnDestroy, and none of those adds a bit.
  static_assert(HookMask<Recorder>() == (kHookFrame | kHookLateFrame | kHookPhysicsStep));
  static_assert(HookMask<Heir>() == HookMask<Recorder>());
  GameObject& o = engine.CreateObject("o");
  o.AddComponent<Plain>();
  o.AddComponent<Hidden>();
  o.AddComponent<Heir>();
  engine.Frame();
  engine.Frame();
  const std::vector<std::string> calls = Take();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "hidden:frame"), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "heir:frame"), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "heir:late"), 2);
}

// "first" is added while its object is off, so "second" runs alone for three frames. Once switched
// on, "first" must still run ahead of it, because its place was fixed when it was added.
TEST_F(FrameOrderTest, LateActivationKeepsTheAddOrder) {
  GameObject& early = engine.CreateObject("early");
  early.SetActive(false);
  early.AddComponent<Recorder>("first");
  engine.CreateObject("late").AddComponent<Recorder>("second");
  engine.Frames(3);
  early.SetActive(true);
  // Drops the three frames of "second" alone and the lines logged by the activation, leaving the
  // two frames that follow.
  Take();
  engine.Frames(2);
  std::vector<std::string> frames;
  for (const auto& c : Take()) {
    if (c.ends_with(":frame")) frames.push_back(c);
  }
  EXPECT_EQ(frames, (std::vector<std::string>{"first:frame", "second:frame", "first:frame", "second:frame"}));
}

// Switches another object off from its frame hook.
class Switcher : public Component {
 public:
  // Must be set before the first frame, as OnFrame uses it unchecked.
  GameObject* target = nullptr;
  void OnFrame() override {
    gCalls.push_back("switcher:frame");
    target->SetActive(false);
  }
};

// The add order is a, switcher, b. When the switcher's frame hook runs, b is still ahead in the
// same pass, so b must be skipped there and in the late pass as well.
TEST_F(FrameOrderTest, AHookSwitchingAnotherOffSkipsItAtOnceAndItComesBackInItsPlace) {
  GameObject& first = engine.CreateObject("first");
  first.AddComponent<Recorder>("a");
  GameObject& switcherObject = engine.CreateObject("switcher");
  auto& switcher = switcherObject.AddComponent<Switcher>();
  GameObject& victim = engine.CreateObject("victim");
  victim.AddComponent<Recorder>("b");
  switcher.target = &victim;
  engine.Frame();
  const std::vector<std::string> calls = Take();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "b:frame"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "b:late"), 0);

  // Comes before the next frame, or the switcher would turn the victim off again and b would log
  // nothing.
  switcher.SetEnabled(false);
  victim.SetActive(true);
  Take();
  engine.Frame();
  std::vector<std::string> frames;
  for (const auto& c : Take()) {
    if (c.ends_with(":frame") || c.ends_with(":late")) frames.push_back(c);
  }
  EXPECT_EQ(frames, (std::vector<std::string>{"a:frame", "b:frame", "a:late", "b:late"}));
}

TEST_F(FrameOrderTest, BuildScopeDelaysCreationUntilFieldsAreSet) {
  Recorder* r = nullptr;
  {
    Engine::BuildScope build(engine);
    GameObject& o = engine.CreateObject("o");
    r = &o.AddComponent<Recorder>("r");
    r->field = 42;
    // The component exists and its field is set, yet no hook has run; they wait for the scope to
    // close at the brace below.
    EXPECT_TRUE(Take().empty());
  }
  // Without the scope OnCreate would run inside AddComponent and see 0, the field's initial value,
  // instead of 42.
  EXPECT_EQ(r->fieldSeenOnCreate, 42);
  EXPECT_EQ(Take(), (std::vector<std::string>{"r:create", "r:enable"}));
}

// The child itself is on and the parent alone is off, which is enough to hold back OnCreate. A
// later off and on gives disable and enable but no second create, and OnStart still waits for the
// next frame.
TEST_F(FrameOrderTest, InactiveObjectIsCreatedOnFirstActivationOnly) {
  GameObject& parent = engine.CreateObject("parent");
  parent.SetActive(false);
  GameObject& child = engine.CreateObject("child", &parent.transform());
  child.AddComponent<Recorder>("c");
  engine.Frame();
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(child.activeInHierarchy());

  parent.SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"c:create", "c:enable"}));
  parent.SetActive(false);
  parent.SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"c:disable", "c:enable"}));
  engine.Frame();
  EXPECT_EQ(Take(), (std::vector<std::string>{"c:start", "c:frame", "c:late"}));
}

TEST_F(FrameOrderTest, DestroyWaitsForTheEndOfTheFrameAndRefsSeeItGone) {
  GameObject& o = engine.CreateObject("o");
  GameObject& child = engine.CreateObject("kid", &o.transform());
  // The reference points into the child, so its fate also shows that destroying the parent takes
  // the children along.
  Ref<Recorder> ref = &child.AddComponent<Recorder>("k");
  engine.Frame();
  Take();
  engine.Destroy(o);
  EXPECT_TRUE(ref.alive()) << "destruction is deferred to the end of the frame";
  engine.Frame();
  EXPECT_FALSE(ref.alive());
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_EQ(engine.FindObject("o"), nullptr);
  std::vector<std::string> calls = Take();
  // Stops the test on a short log, because size() - 2 would wrap round and index out of range.
  // Just the last two entries are pinned; what is logged earlier in that frame is left open.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "k:disable");
  EXPECT_EQ(calls.back(), "k:destroy");
}

TEST_F(FrameOrderTest, DelayedDestroyCountsGameTime) {
  GameObject& o = engine.CreateObject("debris");
  Ref<GameObject> ref = o;
  engine.Destroy(o, 1.0f);
  // 0.9 s falls short of the 1 s delay, and the further 0.2 s brings it to 1.1 s, so the exact
  // frame of destruction does not matter.
  RunFor(0.9);
  EXPECT_TRUE(ref.alive());
  RunFor(0.2);
  EXPECT_FALSE(ref.alive());
}

TEST_F(FrameOrderTest, InstantiateCopiesComponentsAndChildren) {
  GameObject& original = engine.CreateObject("bottle");
  original.SetTag("bottle");
  auto& r = original.AddComponent<Recorder>("orig");
  r.field = 7;
  engine.CreateObject("neck", &original.transform());
  Take();

  GameObject& copy = engine.Instantiate(original, {1, 2, 3}, QuatFromEuler({0, 90, 0}));
  EXPECT_EQ(copy.tag(), "bottle");
  ASSERT_NE(copy.GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(copy.GetComponent<Recorder>()->field, 7);
  // The original saw 0 here, since its field was set after AddComponent had already run OnCreate.
  // A 7 therefore cannot have been copied: the copy's own OnCreate ran after its fields were
  // filled in.
  EXPECT_EQ(copy.GetComponent<Recorder>()->fieldSeenOnCreate, 7);
  ASSERT_NE(copy.Child("neck"), nullptr);
  EXPECT_NEAR(glm::distance(copy.transform().Position(), glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
  EXPECT_NE(copy.GetComponent<Recorder>(), original.GetComponent<Recorder>());
}

TEST_F(FrameOrderTest, PrefabBuildsBeforeHooksRun) {
  // The field is assigned after AddComponent returns, so seeing 5 in OnCreate means hooks are held
  // until the whole build function is done.
  Prefab prefab{"spark", [](GameObject& root) { root.AddComponent<Recorder>("p").field = 5; }};
  GameObject& o = engine.Instantiate(prefab, {0, 1, 0}, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(o.GetComponent<Recorder>()->fieldSeenOnCreate, 5);
}

TEST_F(FrameOrderTest, FindByTypeAndNameSeesOnlyActiveObjects) {
  GameObject& a = engine.CreateObject("NPC Manager");
  a.AddComponent<Recorder>("m");
  EXPECT_EQ(engine.FindObject("NPC Manager"), &a);
  EXPECT_NE(engine.FindObjectOfType<Recorder>(), nullptr);
  a.SetActive(false);
  EXPECT_EQ(engine.FindObject("NPC Manager"), nullptr);
  EXPECT_EQ(engine.FindObjectOfType<Recorder>(), nullptr);
  // Passing true takes inactive objects into the search.
  EXPECT_NE(engine.FindObjectOfType<Recorder>(true), nullptr);
}

// The chain is root, mid, leaf, with a Recorder on both ends and none on mid. Searches look at the
// object itself first, so root and leaf find their own, while mid finds leaf's downwards and
// root's upwards.
TEST_F(FrameOrderTest, LookupsOnChildrenAndParents) {
  GameObject& root = engine.CreateObject("root");
  GameObject& mid = engine.CreateObject("mid", &root.transform());
  GameObject& leaf = engine.CreateObject("leaf", &mid.transform());
  leaf.AddComponent<Recorder>("leaf");
  root.AddComponent<Recorder>("root");
  EXPECT_EQ(root.GetComponentInChildren<Recorder>()->id, "root");
  EXPECT_EQ(mid.GetComponentInChildren<Recorder>()->id, "leaf");
  EXPECT_EQ(leaf.GetComponentInParent<Recorder>()->id, "leaf");
  EXPECT_EQ(mid.GetComponentInParent<Recorder>()->id, "root");
  EXPECT_EQ(root.GetComponentsInChildren<Recorder>().size(), 2u);
  leaf.SetActive(false);
  EXPECT_EQ(mid.GetComponentInChildren<Recorder>(), nullptr);
  EXPECT_NE(mid.GetComponentInChildren<Recorder>(true), nullptr);
  // A slash steps down one level per name; a number picks a direct child by position.
  EXPECT_EQ(root.Child("mid/leaf"), &leaf);
  EXPECT_EQ(root.Child(0), &mid);
}

}  // namespace
}  // namespace marksman::platform

namespace marksman::platform {
namespace {

class Radio : public Service {};
class LoudRadio : public Radio {};
class Clock : public Service {};

// Asking for Radio before one exists matters: an answer of none that is kept must give way once a
// matching service is added.
TEST(ServiceLookupTest, KeptAnswersFollowServicesAddedLater) {
  Engine engine{EngineConfig{}};
  // Asked before there is one: none, and still none while others come.
  EXPECT_EQ(engine.GetService<Radio>(), nullptr);
  Clock& clock = engine.AddService(std::make_unique<Clock>());
  EXPECT_EQ(engine.GetService<Radio>(), nullptr);
  EXPECT_EQ(engine.GetService<Clock>(), &clock);
  // A service found through its base kind once one is added, the first added winning.
  LoudRadio& loud = engine.AddService(std::make_unique<LoudRadio>());
  engine.AddService(std::make_unique<Radio>());
  // The second service is exactly a Radio, yet the derived one added before it wins: order of
  // adding counts, not closeness of type.
  EXPECT_EQ(engine.GetService<Radio>(), &loud);
  EXPECT_EQ(engine.GetService<LoudRadio>(), &loud);
  EXPECT_EQ(engine.GetService<Clock>(), &clock);
  // All three services match the base kind, and the clock was added first.
  EXPECT_EQ(engine.GetService<Service>(), &clock);
}

class Gizmo : public Component {
 public:
  void OnDebugDraw(DebugDraw& draw) override {
    draw.SetColor({1, 0, 0, 1});
    draw.DrawWireSphere(transform().Position(), 2.0f);
    // Collected as a line, which is the single entry the test finds in lines().
    draw.DrawRay(transform().Position(), {0, 0, 5});
  }
};

TEST(DebugDrawTest, ShapesAreCollectedOnlyWhenSwitchedOn) {
  Engine engine(EngineConfig{});
  engine.CreateObject("npc").AddComponent<Gizmo>();
  engine.Frame();
  EXPECT_TRUE(engine.debugShapes().spheres().empty());
  engine.SetDebugDrawEnabled(true);
  engine.Frame();
  ASSERT_EQ(engine.debugShapes().spheres().size(), 1u);
  EXPECT_EQ(engine.debugShapes().lines().size(), 1u);
  engine.Frame();
  // Two frames have now drawn the sphere, so a list that was not cleared would hold 2.
  EXPECT_EQ(engine.debugShapes().spheres().size(), 1u) << "cleared every frame";
}

}  // namespace
}  // namespace marksman::platform
