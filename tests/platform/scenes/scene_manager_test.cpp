// Loading scenes: synchronous and background loads, and what survives them.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace marksman::platform {
namespace {

// Records its own start and destruction for the tests. The destruction count is kept outside the
// component, through a pointer, so it can still be read once the component is gone; with a null
// pointer nothing is counted.
class Marker : public Component {
 public:
  explicit Marker(int* destroyedCount = nullptr) : destroyed(destroyedCount) {}
  int* destroyed;
  bool startedOnce = false;
  void OnStart() override { startedOnce = true; }
  void OnDestroy() override {
    if (destroyed) ++*destroyed;
  }
};

class SceneTest : public marksman::testing::EngineTest {
 protected:
  // Registration order gives the build indices: MainMenu is 0 and MainScene is 1. Starting with
  // scene 0 runs the menu's builder once before each test body.
  void SetUp() override {
    engine.scenes().Register("MainMenu", [this](Scene& s) {
      s.CreateObject("menu-object").AddComponent<Marker>(&destroyedMenuObjects);
      ++menuBuilds;
    });
    engine.scenes().Register("MainScene", [](Scene& s) { s.CreateObject("level-object").AddComponent<Marker>(); });
    engine.StartWithScene(0);
  }
  int destroyedMenuObjects = 0;
  int menuBuilds = 0;
};

TEST_F(SceneTest, LoadTakesEffectAtTheEndOfTheFrame) {
  EXPECT_EQ(engine.scenes().ActiveName(), "MainMenu");
  // Only requests the load: the active name stays the same until the frame has run.
  engine.scenes().LoadScene("MainScene");
  EXPECT_EQ(engine.scenes().ActiveName(), "MainMenu");
  engine.Frame();
  EXPECT_EQ(engine.scenes().ActiveName(), "MainScene");
  EXPECT_EQ(engine.scenes().ActiveBuildIndex(), 1);
  EXPECT_EQ(destroyedMenuObjects, 1);
  EXPECT_EQ(engine.FindObject("menu-object"), nullptr);
  ASSERT_NE(engine.FindObject("level-object"), nullptr);
  engine.scenes().LoadScene(0);
  engine.Frame();
  EXPECT_EQ(engine.scenes().ActiveName(), "MainMenu");
  // One build from SetUp and one from this return: going back to a scene runs its builder again.
  EXPECT_EQ(menuBuilds, 2);
}

TEST_F(SceneTest, KeptObjectsSurviveAndOthersAreDestroyed) {
  GameObject& keeper = engine.CreateObject("AdsManager");
  GameObject& child = engine.CreateObject("child", &keeper.transform());
  // Sits on the child, not on the object passed to KeepAcrossScenes, so the test shows that
  // keeping a parent keeps what hangs below it. The Ref can be asked whether its target still
  // lives.
  Ref<Marker> kept = &child.AddComponent<Marker>();
  engine.KeepAcrossScenes(keeper);
  engine.scenes().LoadScene("MainScene");
  engine.Frame();
  EXPECT_TRUE(kept.alive());
  EXPECT_EQ(engine.FindObject("AdsManager"), &keeper);
  EXPECT_EQ(child.scene(), &engine.keptScene());
}

TEST_F(SceneTest, UnknownSceneIsLoggedAndIgnored) {
  engine.scenes().LoadScene("Nowhere");
  // Only indices 0 and 1 are registered.
  engine.scenes().LoadScene(7);
  EXPECT_EQ(engine.scenes().LoadSceneAsync("Nowhere"), nullptr);
  // A load takes effect at the end of a frame, so one has to run before the unchanged name proves
  // anything.
  engine.Frame();
  EXPECT_EQ(engine.scenes().ActiveName(), "MainMenu");
}

TEST_F(SceneTest, BackgroundLoadHoldsAtNinetyPercentUntilAllowed) {
  auto load = engine.scenes().LoadSceneAsync("MainScene");
  ASSERT_NE(load, nullptr);
  // Set before the first frame, so the load has no chance to activate the scene by itself.
  load->SetAllowSceneActivation(false);
  float last = 0.0f;
  for (int i = 0; i < 120; ++i) {
    engine.Frame();
    EXPECT_GE(load->progress(), last);
    EXPECT_LE(load->progress(), 0.9f);
    last = load->progress();
  }
  // Progress has to arrive at the hold, not merely stay under it, within the 120 frames.
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);
  EXPECT_FALSE(load->isDone());
  EXPECT_EQ(engine.scenes().ActiveName(), "MainMenu");

  load->SetAllowSceneActivation(true);
  // Loading has already finished, so a single frame is enough to switch scenes.
  engine.Frame();
  EXPECT_TRUE(load->isDone());
  EXPECT_FLOAT_EQ(load->progress(), 1.0f);
  EXPECT_EQ(engine.scenes().ActiveName(), "MainScene");
}

TEST_F(SceneTest, BackgroundLoadRunsAtTimeScaleZero) {
  // Scaled time stands still from here, so a load paced by it would never finish; the 600 bounds
  // the wait.
  Time::SetScale(0.0f);
  auto load = engine.scenes().LoadSceneAsync("MainScene");
  EXPECT_TRUE(RunUntil([&] { return load->isDone(); }, 600));
  EXPECT_EQ(engine.scenes().ActiveName(), "MainScene");
}

TEST_F(SceneTest, NewSceneStartsItsComponentsOnItsFirstFrame) {
  engine.scenes().LoadScene("MainScene");
  engine.Frame();
  // The switch came at the end of the previous frame, so the object exists but has not started and
  // the scene's clock reads zero. The next frame starts it and adds 1/60 s.
  Marker* m = engine.FindObject("level-object")->GetComponent<Marker>();
  EXPECT_FALSE(m->startedOnce);
  EXPECT_NEAR(Time::SinceSceneLoad(), 0.0f, 1e-6f);
  engine.Frame();
  EXPECT_TRUE(m->startedOnce);
  EXPECT_NEAR(Time::SinceSceneLoad(), 1.0f / 60.0f, 1e-5f);
}

}  // namespace
}  // namespace marksman::platform
