// Trigger contacts: enter, stay and exit on both objects, survival of objects
// and colliders destroyed during the reports, and contacts switched off.
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace marksman::platform::testing {
namespace {

// Writes every trigger report it gets as "enter:Other", "stay:Other", "exit:Other".
class TriggerLog : public Component {
 public:
  explicit TriggerLog(std::vector<std::string>* out) : out_(out) {}
  void OnTriggerEnter(Collider& other) override { Note("enter", other); }
  void OnTriggerStay(Collider& other) override { Note("stay", other); }
  void OnTriggerExit(Collider& other) override { Note("exit", other); }
  int Count(const std::string& what) const {
    int n = 0;
    for (const std::string& s : *out_) n += s == what;
    return n;
  }

 private:
  void Note(const char* kind, Collider& other) {
    out_->push_back(gameObject().name() + " " + kind + ":" + other.gameObject().name());
  }
  std::vector<std::string>* out_;
};

class PhysicsTriggerTest : public PhysicsFixture {
 protected:
  int Count(const std::string& entry) const {
    int n = 0;
    for (const std::string& s : log) n += s == entry;
    return n;
  }
  std::vector<std::string> log;
};

TEST_F(PhysicsTriggerTest, BulletFlyingThroughATargetReportsToBothSides) {
  // A trigger ball moved by its transform through a static target box.
  GameObject& target = Box("Bottle", {0, 0, 5});
  target.AddComponent<TriggerLog>(&log);
  GameObject& bullet = Ball("Bullet", {0, 0, 0}, 0.1f);
  bullet.GetComponent<SphereCollider>()->SetTrigger(true);
  bullet.AddComponent<TriggerLog>(&log);

  bool exited = false;
  for (int i = 0; i < 120 && !exited; ++i) {
    bullet.transform().Translate({0, 0, 10.0f / 60.0f}, Space::World);
    engine.Frame();
    exited = Count("Bullet exit:Bottle") > 0;
  }
  ASSERT_TRUE(exited);
  EXPECT_EQ(Count("Bottle enter:Bullet"), 1);
  EXPECT_EQ(Count("Bullet enter:Bottle"), 1);
  EXPECT_EQ(Count("Bottle exit:Bullet"), 1);
  EXPECT_GE(Count("Bullet stay:Bottle"), 3);  // 1.2 m of overlap at 0.2 m a step
  EXPECT_EQ(Count("Bottle stay:Bullet"), Count("Bullet stay:Bottle"));
  // Enter comes first, exit last.
  EXPECT_EQ(log.front().find("enter"), log.front().find(' ') + 1);
  EXPECT_NE(log.back().find("exit"), std::string::npos);
}

TEST_F(PhysicsTriggerTest, FallingBodyEntersATriggerZone) {
  Ground();
  GameObject& zone = Box("Zone", {0, 1, 0}, {4, 2, 4});
  zone.GetComponent<BoxCollider>()->SetTrigger(true);
  zone.AddComponent<TriggerLog>(&log);
  GameObject& crate = Box("Crate", {0, 6, 0}, glm::vec3(0.5f));
  MakeDynamic(crate);
  crate.AddComponent<TriggerLog>(&log);
  Run(2.0f);
  EXPECT_EQ(Count("Zone enter:Crate"), 1);
  EXPECT_EQ(Count("Crate enter:Zone"), 1);
  EXPECT_EQ(Count("Zone exit:Crate"), 0);
  // The zone pushes nothing: the crate lies on the ground inside it.
  EXPECT_NEAR(crate.transform().Position().y, 0.25f, 0.05f);
  // The ground is not a trigger and touches the crate: no report about it.
  EXPECT_EQ(Count("Crate enter:Ground"), 0);
}

// Destroys things from inside its enter hook.
class Wrecker : public Component {
 public:
  enum class What { OwnObject, OtherObject, OtherCollider, OwnCollider };
  Wrecker(What what, int* calls) : what_(what), calls_(calls) {}
  void OnTriggerEnter(Collider& other) override {
    ++*calls_;
    switch (what_) {
      case What::OwnObject: Engine::Current().Destroy(gameObject()); break;
      case What::OtherObject: Engine::Current().Destroy(other.gameObject()); break;
      case What::OtherCollider: Engine::Current().Destroy(other); break;
      case What::OwnCollider: Engine::Current().Destroy(*GetComponent<Collider>()); break;
    }
  }

 private:
  What what_;
  int* calls_;
};

TEST_F(PhysicsTriggerTest, HooksMayDestroyEitherSideWhileContactsAreReported) {
  struct Case {
    Wrecker::What what;
    int calls;    // enter hooks the wrecker got
    int entries;  // reports that reached the loggers
  };
  const Case cases[] = {
      // Object destruction waits for the frame's end: every report of the step still arrives.
      {Wrecker::What::OwnObject, 2, 4},
      {Wrecker::What::OtherObject, 2, 4},
      // A destroyed collider is gone at once: nothing more is said about it.
      {Wrecker::What::OtherCollider, 2, 0},
      {Wrecker::What::OwnCollider, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.what));
    log.clear();
    int calls = 0;
    // Two bullets inside the same target at once, so more reports follow the one that destroys.
    GameObject& target = Box("Target", {0, 0, 0}, glm::vec3(2.0f));
    target.AddComponent<Wrecker>(c.what, &calls);
    target.AddComponent<TriggerLog>(&log);
    // Apart from each other: two triggers touching would report to each other too.
    for (const auto& [name, x] : {std::pair{"B1", -0.6f}, std::pair{"B2", 0.6f}}) {
      GameObject& b = Ball(name, {x, 0, 0}, 0.2f);
      b.GetComponent<SphereCollider>()->SetTrigger(true);
      b.AddComponent<TriggerLog>(&log);
    }
    engine.Frames(4);  // ASan checks that nothing destroyed is touched
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(static_cast<int>(log.size()), c.entries);
    for (const char* name : {"B1", "B2", "Target"}) {
      for (GameObject* o : engine.FindAllObjects(name)) engine.Destroy(*o);
    }
    engine.Frame();
    EXPECT_EQ(world.colliderCount(), 0);
  }
}

TEST_F(PhysicsTriggerTest, DestroyingTheOtherObjectStillLetsLaterComponentsRunSafely) {
  // A layer-22 target is destroyed by the bullet that touches it (a mover bullet's rule).
  GameObject& target = Box("Target22", {0, 0, 0}, glm::vec3(1.0f), 22);
  target.AddComponent<TriggerLog>(&log);
  GameObject& bullet = Ball("Bullet", {0, 0, 0}, 0.1f);
  bullet.GetComponent<SphereCollider>()->SetTrigger(true);
  int calls = 0;
  bullet.AddComponent<Wrecker>(Wrecker::What::OtherObject, &calls);
  bullet.AddComponent<TriggerLog>(&log);
  engine.Frames(2);
  EXPECT_EQ(calls, 1);
  // Both sides heard the contact in the step it began; the target then went at the frame's end.
  EXPECT_EQ(Count("Bullet enter:Target22"), 1);
  EXPECT_EQ(Count("Target22 enter:Bullet"), 1);
  engine.Frames(3);
  EXPECT_TRUE(engine.FindAllObjects("Target22").empty());
  EXPECT_EQ(Count("Bullet exit:Target22"), 0);  // a destroyed collider leaves without an exit
}

TEST_F(PhysicsTriggerTest, IgnoredOrDisabledCollidersReportNothing) {
  GameObject& target = Box("Target", {0, 0, 0});
  target.AddComponent<TriggerLog>(&log);
  GameObject& bullet = Ball("Bullet", {0, 0, 0}, 0.2f);
  auto* bulletCollider = bullet.GetComponent<SphereCollider>();
  bulletCollider->SetTrigger(true);
  world.IgnoreCollision(*bulletCollider, *target.GetComponent<BoxCollider>());
  engine.Frames(4);
  EXPECT_TRUE(log.empty());

  world.IgnoreCollision(*bulletCollider, *target.GetComponent<BoxCollider>(), false);
  engine.Frames(4);
  EXPECT_EQ(Count("Target enter:Bullet"), 1);

  // A disabled collider leaves quietly and reports nothing more.
  bulletCollider->SetEnabled(false);
  log.clear();
  engine.Frames(4);
  EXPECT_TRUE(log.empty());
  // Enabled again in the same place: a fresh enter.
  bulletCollider->SetEnabled(true);
  engine.Frames(2);
  EXPECT_EQ(Count("Target enter:Bullet"), 1);
  // Disabled components hear nothing; the others on the object still do.
  GameObject& second = Ball("Second", {0, 0, 0.3f}, 0.2f);
  second.GetComponent<SphereCollider>()->SetTrigger(true);
  target.GetComponent<TriggerLog>()->SetEnabled(false);
  log.clear();
  engine.Frames(2);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace marksman::platform::testing
