// The level viewer and the capture, headless: the command line, the cameras
// the viewer sets up over a level with a cart, Tab and the hidden HUD, and the
// NPCs' debug shapes that G shows.
#include <gtest/gtest.h>

#include "app/options.h"
#include "app/viewer.h"
#include "first_person/ai.h"
#include "game_scene_world.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "props/cam_move.h"
#include "props/camera_behaviour.h"
#include "props/cart_mover.h"
#include "props/look_at.h"
#include "props/screen.h"

namespace marksman {
namespace {

using namespace platform;

// The pointers in argv refer into args, a by-value copy that is complete, program name included,
// before the first pointer is taken, so no later insertion can move the strings. The listed
// arguments start at index 1, as they would from a shell. The outcome is returned and o is filled
// in place; the message text is dropped.
ParseOutcome Parse(std::vector<std::string> args, AppOptions& o) {
  args.insert(args.begin(), "marksman");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  std::string message;
  return ParseOptions(static_cast<int>(argv.size()), argv.data(), o, message);
}

TEST(ViewerOptionsTest, ViewerAndCaptureOptions) {
  AppOptions d;
  ASSERT_EQ(Parse({}, d), ParseOutcome::Run);
  EXPECT_FALSE(d.viewer);
  EXPECT_TRUE(d.capture.empty());
  EXPECT_FLOAT_EQ(d.captureInterval, 0.25f);
  EXPECT_EQ(d.supersize, 1);

  AppOptions o;
  ASSERT_EQ(Parse({"--viewer", "15", "--capture", "shots", "--capture-interval", "0.5", "--supersize", "2"}, o),
            ParseOutcome::Run);
  EXPECT_EQ(o.viewer, 15);
  EXPECT_EQ(o.capture, "shots");
  EXPECT_FLOAT_EQ(o.captureInterval, 0.5f);
  EXPECT_EQ(o.supersize, 2);

  struct Bad {
    std::vector<std::string> args;
  };
  // The rows give a level index past the end and one below zero, an interval of zero and a
  // negative one, a supersize of zero, and a --viewer with its value left off. Each row parses
  // into fresh options, so no earlier row can influence it.
  for (const Bad& bad : {Bad{{"--viewer", "100"}}, Bad{{"--viewer", "-1"}}, Bad{{"--capture-interval", "0"}},
                         Bad{{"--capture-interval", "-0.25"}}, Bad{{"--supersize", "0"}}, Bad{{"--viewer"}}}) {
    AppOptions b;
    EXPECT_EQ(Parse(bad.args, b), ParseOutcome::ExitUsage) << bad.args[0];
  }
}

TEST(LevelViewerTest, OrbitFollowAndLookAtOverACartLevelWithTheHudHidden) {
  // Level index 15 has a cart (and a turning board).
  testing::GameWorld w({.level = 15});
  LevelViewer& viewer = AddLevelViewer(w.engine());
  w.Frames(3);
  EXPECT_EQ(w.engine().scenes().ActiveScene().name(), "MainScene");
  GameObject* orbit = viewer.camera(0);
  GameObject* follow = viewer.camera(1);
  GameObject* look = viewer.camera(2);
  // The slots are fixed: 0 orbits, 1 follows, 2 looks at. The assert stops the test here, because
  // the lines below dereference all three.
  ASSERT_TRUE(orbit && follow && look);
  ASSERT_NE(orbit->GetComponent<cameraBehaviour>(), nullptr);
  ASSERT_NE(follow->GetComponent<CamMove>(), nullptr);
  ASSERT_NE(look->GetComponent<lookAt>(), nullptr);
  EXPECT_NE(follow->GetComponent<CamMove>()->target->GetComponent<CartMover>(), nullptr);
  // Only the viewer's camera draws, and the HUD is gone.
  EXPECT_EQ(Camera::Main(), orbit->GetComponent<Camera>());
  EXPECT_FALSE(w.Active("Canvas"));

  // Slot 0 is current already, so the first Tab lands on slot 1. At step 2 the expected index is
  // (2 + 1) % 3 = 0, which checks that the cycle wraps back to the orbit camera.
  GameObject* order[] = {follow, look, orbit};
  for (int step = 0; step < 3; ++step) {
    Input().PressKey("Tab");
    w.Frames(1);
    Input().ReleaseKey("Tab");
    // A frame with the key up separates this press from the next one, so each pass counts as a new
    // Tab.
    w.Frames(1);
    EXPECT_EQ(viewer.current(), (step + 1) % 3);
    EXPECT_EQ(Camera::Main(), order[step]->GetComponent<Camera>()) << order[step]->name();
  }
}

TEST(LevelViewerTest, TabSkipsTheFollowCameraWithoutACart) {
  testing::GameWorld w({.level = 0});
  LevelViewer& viewer = AddLevelViewer(w.engine());
  w.Frames(3);
  ASSERT_NE(viewer.camera(0), nullptr);
  ASSERT_NE(viewer.camera(2), nullptr);
  // Without a cart, slot 1 stays null instead of the look-at camera moving down into it, so one
  // Tab goes from 0 straight to 2.
  EXPECT_EQ(viewer.camera(1), nullptr);
  Input().PressKey("Tab");
  w.Frames(1);
  Input().ReleaseKey("Tab");
  EXPECT_EQ(viewer.current(), 2);
}

TEST(LevelViewerTest, CaptureAddsAScreenAtTheChosenInterval) {
  testing::GameWorld w({.level = 0});
  // 0.5 and 3 differ from the command line's defaults of 0.25 and 1, so the checks below show that
  // these arguments reach the component.
  AddCapture(w.engine(), ::testing::TempDir() + "marksman-capture", 0.5f, 3);
  w.Frames(1);
  screen* s = FindObjectOfType<screen>();
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->tic, 0.5f);
  EXPECT_EQ(s->supersize, 3);
  EXPECT_EQ(s->outputFolder, ::testing::TempDir() + "marksman-capture");
}

TEST(LevelViewerTest, GShowsTheNpcsDebugShapesAndHidesThemAgain) {
  // Level 15 has a patrol.
  testing::GameWorld w({.level = 14});
  LevelViewer& viewer = AddLevelViewer(w.engine());
  w.Frames(3);
  EXPECT_FALSE(viewer.debugShapes());
  // The same zero-based 14 that started the world picks the level's props. The list must not be
  // empty: the lower bounds below would hold for zero NPCs, and npcs[0] is read later.
  std::vector<AI*> npcs = w.director().L_Props[14]->GetComponentsInChildren<AI>();
  ASSERT_FALSE(npcs.empty());
  // Runs three frames in all, one with G down and two after its release, so the toggle has taken
  // effect and the marks are drawn before anything is counted.
  auto press = [&] {
    Input().PressKey("G");
    w.Frames(1);
    Input().ReleaseKey("G");
    w.Frames(2);
  };
  press();
  ASSERT_TRUE(viewer.debugShapes());
  DebugShapesView* view = FindObjectOfType<DebugShapesView>();
  ASSERT_NE(view, nullptr);
  // Six spheres and a sight line for each NPC, besides its route's marks.
  EXPECT_GE(view->spheresShown(), 6 * npcs.size());
  EXPECT_GE(view->linesShown(), npcs.size());
  // Searches the view afresh on each call, so the same lambda serves while the shapes show and
  // again after they are switched off.
  auto marks = [&](const char* name) {
    std::vector<GameObject*> shown;
    for (MeshRenderer* r : view->gameObject().GetComponentsInChildren<MeshRenderer>()) {
      if (r->gameObject().name() == name) shown.push_back(&r->gameObject());
    }
    return shown;
  };
  // A yellow ball at the feet of the NPC, where it stood a frame before.
  const glm::vec3 feet = npcs[0]->transform().Position();
  bool atFeet = false;
  for (GameObject* ball : marks("DebugSphere")) {
    const Material* m = ball->GetComponent<MeshRenderer>()->MaterialFor(0);
    // The 0.1 tolerance covers the distance the NPC may walk between the drawing and this reading.
    // Red and green near one with blue near zero make yellow, which tells this ball from others
    // that might be close by.
    if (glm::distance(ball->transform().Position(), feet) < 0.1f && m && m->color.x > 0.9f && m->color.y > 0.9f &&
        m->color.z < 0.1f) {
      atFeet = true;
    }
  }
  EXPECT_TRUE(atFeet);
  // Marks created anew each frame would raise this count over the 30 frames below.
  const int made = view->transform().ChildCount();
  w.Frames(30);
  EXPECT_EQ(view->transform().ChildCount(), made) << "the marks are reused from frame to frame";

  press();
  EXPECT_FALSE(viewer.debugShapes());
  EXPECT_FALSE(w.engine().debugDrawEnabled());
  EXPECT_TRUE(marks("DebugSphere").empty()) << "no mark shows with the shapes off";
  EXPECT_TRUE(marks("DebugLine").empty());
}

}  // namespace
}  // namespace marksman
