// The player camera: the first-person eye, the landing dip, the third-person
// toggle with its animated return, the free orbit's zoom, the obstacle probe
// and the behaviour while paused.
#include <cmath>

#include "level_play/rig_fixture.h"
#include "platform/fpkit/input_map.h"
#include "platform/fpkit/player_mover.h"

namespace marksman::testing {
namespace {

using namespace platform;

class CameraControlTest : public RigFixture {
 protected:
  CameraControl& cam() { return *rig.camera; }
  PlayerMover& mover() { return *rig.body->GetComponent<PlayerMover>(); }
  glm::vec3 Eye() { return rig.mainCamera->transform().Position(); }
  // Measured from a point 1.6 m above the body, the first-person eye, so it is about 0 in first
  // person and grows as the camera backs off.
  float DistanceFromPlayer() { return glm::length(Eye() - rig.body->transform().Position() - glm::vec3(0, 1.6f, 0)); }
  /// Holds a key for `frames` frames, then runs the frame that sees it up.
  void Tap(const char* key, int frames = 1) {
    // A tap lasts `frames` + 1 frames in all, because the release is only noticed in a frame of
    // its own.
    engine.input().PressKey(key);
    engine.Frames(frames);
    engine.input().ReleaseKey(key);
    engine.Frame();
  }
};

TEST_F(CameraControlTest, ClampAngleWrapsKeepingTheSignThenClamps) {
  struct Case {
    float angle, min, max, expected;
  };
  // Whole turns come off before the clamp: -370 becomes -10 and lies within -25 to 85, whereas
  // clamping first would give -25. 400 becomes 40 and -400 becomes -40, not 320.
  for (const Case& c : {Case{30, -25, 85, 30}, Case{400, -360, 360, 40}, Case{-400, -360, 360, -40},
                        Case{100, -25, 85, 85}, Case{-370, -25, 85, -10}, Case{-30, -25, 85, -25}}) {
    EXPECT_FLOAT_EQ(CameraControl::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
  }
}

TEST_F(CameraControlTest, FirstPersonPutsTheEyeAtEyeHeightAndFollowsAMovedRig) {
  BuildLevel();
  Run(0.5f);
  EXPECT_LT(DistanceFromPlayer(), 0.01f);
  // The level moves the rig to its shooting position: the view goes with it at once.
  rig.root->transform().SetPosition({5.0f, 0.0f, -3.0f});
  rig.root->transform().SetRotation(QuatFromEuler({0.0f, 30.0f, 0.0f}));
  engine.Frame();
  EXPECT_LT(DistanceFromPlayer(), 0.01f) << "no smoothing in the first moments";
  EXPECT_LT(AngleBetween(rig.mainCamera->transform().Forward(), QuatFromEuler({0, 30, 0}) * kForward), 0.5f);
  EXPECT_NEAR(rig.weaponRoot->transform().Position().y, Eye().y, 0.05f) << "the weapons ride with the view";
}

TEST_F(CameraControlTest, LandingDipsTheGunForAThirdOfASecond) {
  BuildLevel();
  Run(1.0f);
  SightsControl& sights = *rig.body->GetComponent<SightsControl>();
  EXPECT_FLOAT_EQ(sights.jumpAmt, 0.0f);
  struct Case {
    bool aiming;
    float depth;
  };
  // Aiming cuts the dip to a third: 0.0525 / 3 = 0.0175.
  for (const Case& c : {Case{false, -0.0525f}, Case{true, -0.0175f}}) {
    SCOPED_TRACE(c.aiming);
    // Aiming is the fire control held (the firing control keeps the zoom up).
    engine.input().HoldAxis("Fire1", c.aiming ? 1.0f : 0.0f);
    // The flag is set by hand in place of a real jump. Its fall from true to false is what counts
    // as the landing.
    mover().jumping = true;
    Run(0.5f);
    EXPECT_FALSE(cam().landState);
    mover().jumping = false;
    float deepest = 0.0f;
    // Thirty frames are half a second, enough for the whole dip of 0.35 s and the return to zero.
    for (int i = 0; i < 30; ++i) {
      engine.Frame();
      deepest = std::min(deepest, sights.jumpAmt);
    }
    EXPECT_EQ(rig.status->zoomed, c.aiming);
    // The dip is sampled once a frame and may peak between two samples, hence the tolerance.
    EXPECT_NEAR(deepest, c.depth, 0.004f);
    EXPECT_FLOAT_EQ(sights.jumpAmt, 0.0f) << "over after 0.35 s";
  }
  engine.input().HoldAxis("Fire1", 0.0f);
}

TEST_F(CameraControlTest, AToggleEntersThirdPersonAtOnceAndAQuickTapAnimatesTheWayBack) {
  BuildLevel();
  Run(1.0f);
  Tap("V");
  EXPECT_TRUE(cam().thirdPersonActive) << "entering third person takes effect on the press";
  EXPECT_TRUE(cam().tpState);
  EXPECT_TRUE(rig.look->thirdPerson);
  Run(1.0f);
  EXPECT_GT(DistanceFromPlayer(), 2.0f) << "the camera has backed off from the eye";
  EXPECT_FALSE(cam().tpSwitching);

  // Five frames are about 0.08 s, well short of the 0.2 s after which a held key starts the orbit.
  Tap("V", 5);
  EXPECT_TRUE(cam().tpSwitching);
  // The mode stays on during the way back and ends only when the camera has arrived.
  EXPECT_TRUE(cam().thirdPersonActive);
  int frames = 0;
  // The frame limit keeps a return that never ends from hanging the test.
  while (cam().thirdPersonActive && frames < 120) {
    engine.Frame();
    ++frames;
  }
  EXPECT_FALSE(cam().thirdPersonActive);
  EXPECT_LT(frames, 60) << "the return takes under a second";
  EXPECT_LT(cam().smoothedDistance, 0.85f + 1e-3f);
  // The look script gets two more frames to follow the camera's change of mode.
  engine.Frames(2);
  EXPECT_FALSE(rig.look->thirdPerson);
  EXPECT_LT(DistanceFromPlayer(), 0.05f);
}

TEST_F(CameraControlTest, HoldingTheToggleInThirdPersonLetsTheWheelZoomWithinItsLimits) {
  BuildLevel();
  Run(1.0f);
  Tap("V");
  Run(1.0f);
  engine.input().PressKey("V");
  // Six frames are 0.1 s, half the time the key must be held before the orbit starts.
  engine.Frames(6);
  EXPECT_FALSE(cam().rotating) << "not before 0.2 s";
  Run(0.2f);
  EXPECT_TRUE(cam().rotating);
  Run(0.4f);  // held past the length of a tap
  const float before = cam().zoomDistance;
  engine.input().AddAxisDelta("Mouse Scroll Wheel", 0.5f);
  engine.Frame();
  // One unit of the wheel moves the camera 5 m, so 0.5 brings it 2.5 m closer. A positive turn
  // zooms in.
  EXPECT_NEAR(cam().zoomDistance, before - 2.5f, 1e-3f);
  // 100 units would be 500 m, far past either limit, so the result must be the limit itself.
  engine.input().AddAxisDelta("Mouse Scroll Wheel", 100.0f);
  engine.Frame();
  EXPECT_FLOAT_EQ(cam().zoomDistance, cam().minZoom);
  engine.input().AddAxisDelta("Mouse Scroll Wheel", -100.0f);
  engine.Frame();
  EXPECT_FLOAT_EQ(cam().zoomDistance, cam().maxZoom);
  engine.input().ReleaseKey("V");
  engine.Frame();
  EXPECT_FALSE(cam().rotating);
  // Turned inward on purpose: from the largest distance an outward turn would be hidden by the
  // clamp, while an inward one would show.
  engine.input().AddAxisDelta("Mouse Scroll Wheel", 1.0f);
  engine.Frame();
  EXPECT_FLOAT_EQ(cam().zoomDistance, cam().maxZoom) << "released: the wheel no longer zooms";
  EXPECT_TRUE(cam().thirdPersonActive) << "a long hold is no tap";
}

TEST_F(CameraControlTest, AWallBehindPullsTheCameraInUnlessItIsTaggedToBeSeenThrough) {
  struct Case {
    const char* tag;
    bool pulledIn;
  };
  for (const Case& c : {Case{"Untagged", true}, Case{"Usable", false}, Case{"NoHitMark", false}}) {
    SCOPED_TRACE(c.tag);
    BuildLevel();
    GameObject& wall = engine.CreateObject("Wall");
    // The wall is 0.5 m thick, so its near face is at z = -2.25. That is why a camera pulled in
    // must stay under 2.3 m.
    wall.transform().SetPosition({0.0f, 2.0f, -2.5f});
    wall.AddComponent<BoxCollider>().SetSize({20.0f, 6.0f, 0.5f});
    wall.SetTag(c.tag);
    Run(1.0f);
    Tap("V");
    Run(1.5f);
    const float behind = -Eye().z;
    if (c.pulledIn) {
      EXPECT_LT(behind, 2.3f) << "in front of the wall";
      // The probe's correction is negative when the camera is pulled in, and exactly 0 when
      // nothing is in its way.
      EXPECT_LT(cam().targetDistance, 0.0f);
    } else {
      EXPECT_GT(behind, 3.0f) << "through the wall";
      EXPECT_FLOAT_EQ(cam().targetDistance, 0.0f);
    }
    // Each case builds its own level, so the old one is cleared away first, with a frame for the
    // destruction to take effect.
    for (GameObject* o : engine.scenes().ActiveScene().RootObjects()) engine.Destroy(*o);
    engine.Frame();
  }
}

TEST_F(CameraControlTest, PausedTheViewHoldsStillButTheLandingLogicRuns) {
  BuildLevel();
  Run(1.0f);
  const glm::vec3 eye = Eye();
  Time::SetScale(0.0f);
  // Moved while paused: a camera that still followed the body would shift by 3 m here.
  rig.body->transform().SetPosition({3.0f, 0.0f, 0.0f});
  mover().jumping = true;
  engine.Frames(30);
  EXPECT_NEAR(glm::length(Eye() - eye), 0.0f, 1e-5f);
  mover().jumping = false;
  engine.Frames(30);
  EXPECT_TRUE(cam().landState) << "the dip is armed even at time scale 0";
  Time::SetScale(1.0f);
  Run(1.0f);
  // With time running again, the view catches up with the move made during the pause.
  EXPECT_NEAR(Eye().x, 3.0f, 0.01f);
}

TEST_F(CameraControlTest, InTheFirstSecondATiltOfTheCameraLevelsOutQuickly) {
  BuildLevel();
  engine.Frame();
  rig.mainCamera->transform().SetLocalRotation(QuatFromEuler({0.0f, 0.0f, 20.0f}));
  engine.Frame();
  // The quaternion with w = 1 is no rotation at all, so the angle is the tilt that is left.
  const float early = AngleBetween(rig.mainCamera->transform().LocalRotation(), glm::quat(1, 0, 0, 0));
  // One frame removes rate / 60 of the tilt: 20 * (1 - 32/60) leaves about 9.3 degrees.
  EXPECT_NEAR(early, 20.0f * (1.0f - 32.0f / 60.0f), 0.5f) << "rate 32 per second";
  // Gets past the first second, after which the slow rate applies. The same tilt then keeps 20 *
  // (1 - 4/60), about 18.7 degrees, after one frame.
  Run(1.5f);
  rig.mainCamera->transform().SetLocalRotation(QuatFromEuler({0.0f, 0.0f, 20.0f}));
  engine.Frame();
  const float later = AngleBetween(rig.mainCamera->transform().LocalRotation(), glm::quat(1, 0, 0, 0));
  EXPECT_NEAR(later, 20.0f * (1.0f - 4.0f / 60.0f), 0.5f) << "then the sights' roll return speed";
}

}  // namespace
}  // namespace marksman::testing
