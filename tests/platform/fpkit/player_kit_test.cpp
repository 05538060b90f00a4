// The player's look, zoom and footing: the drag turns the view, the zoomed
// flag narrows the field of view to the weapon's zoom, the mover stands on the ground.
#include <cmath>

#include "fpkit_fixture.h"
#include "platform/fpkit/look_control.h"
#include "platform/fpkit/player_mover.h"
#include "platform/fpkit/player_status.h"
#include "platform/fpkit/sights_control.h"

namespace marksman::platform::testing {
namespace {

class PlayerKitTest : public FpkitFixture {
 protected:
  // A rig root turned 90 degrees to the right, with a camera root under it.
  void MakeRig() {
    root = &engine.CreateObject("Root");
    root->transform().SetRotation(QuatFromEuler({0.0f, 90.0f, 0.0f}));
    body = &engine.CreateObject("Body", &root->transform());
    status = &body->AddComponent<PlayerStatus>();
    sights = &body->AddComponent<SightsControl>();
    cameraRoot = &engine.CreateObject("CameraRoot", &root->transform());
    look = &cameraRoot->AddComponent<LookControl>();
  }
  GameObject* root = nullptr;
  GameObject* body = nullptr;
  GameObject* cameraRoot = nullptr;
  PlayerStatus* status = nullptr;
  SightsControl* sights = nullptr;
  LookControl* look = nullptr;
};

TEST_F(PlayerKitTest, DraggingTurnsTheViewRelativeToTheRigAndClampsThePitch) {
  MakeRig();
  engine.Frame();
  EXPECT_NEAR(cameraRoot->transform().Forward().x, 1.0f, 1e-4f) << "no turn looks along the rig";

  engine.input().AddAxisDelta("Mouse X", 20.0f);  // 10 degrees at the default sensitivity
  engine.Frame();
  EXPECT_NEAR(look->horizontal, 10.0f, 1e-3f);
  EXPECT_NEAR(look->horizontalDelta, 10.0f, 1e-3f);
  EXPECT_NEAR(AngleBetween(cameraRoot->transform().Forward(), QuatFromEuler({0, 100, 0}) * kForward), 0.0f, 0.01f);
  engine.Frame();
  EXPECT_EQ(look->horizontalDelta, 0.0f) << "the delta is this frame's turn only";

  engine.input().AddAxisDelta("Mouse Y", 100000.0f);
  engine.Frame();
  EXPECT_FLOAT_EQ(look->vertical, look->maximumY);
  EXPECT_GT(cameraRoot->transform().Forward().y, 0.8f) << "positive vertical looks up";
}

TEST_F(PlayerKitTest, ZoomNarrowsTheFieldOfViewAndSlowsTheDrag) {
  MakeRig();
  GameObject& gun = engine.CreateObject("Gun");
  WeaponUnit& unit = gun.AddComponent<WeaponUnit>();
  unit.zoomFov = 12.0f;
  sights->weaponUnit = unit;
  engine.Frame();
  EXPECT_FLOAT_EQ(sights->fieldOfView, 60.0f);

  status->zoomed = true;
  Run(0.2f);  // the fire control's readiness wait
  EXPECT_LT(sights->fieldOfView, 16.0f);
  Run(0.5f);
  EXPECT_NEAR(sights->fieldOfView, 12.0f, 0.1f);
  // Through the scope a drag turns the view five times less.
  engine.input().AddAxisDelta("Mouse X", 20.0f);
  engine.Frame();
  EXPECT_NEAR(look->horizontal, 2.0f, 0.05f);

  status->zoomed = false;
  Run(0.7f);
  EXPECT_NEAR(sights->fieldOfView, 60.0f, 0.1f);
  // The scope also comes up at time scale 0 (the readiness wait counts real time).
  Time::SetScale(0.0f);
  status->zoomed = true;
  engine.Frames(30);
  EXPECT_NEAR(sights->fieldOfView, 12.0f, 0.5f);
}

TEST_F(PlayerKitTest, LookAlongPutsTheViewCentreOnAPoint) {
  MakeRig();
  root->transform().SetPosition({2, 0, 1});
  engine.Frame();
  const glm::vec3 target{-3.0f, 4.0f, 30.0f};
  const glm::vec3 eye = cameraRoot->transform().Position();
  look->LookAlong(target - eye);
  engine.Frame();
  EXPECT_NEAR(AngleBetween(cameraRoot->transform().Forward(), target - eye), 0.0f, 0.01f);
}

TEST_F(PlayerKitTest, TheMoverStandsOnTheGroundAndCountsAFall) {
  Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  GameObject& player = engine.CreateObject("Player");
  player.SetLayer(kPlayerLayer);
  auto& capsule = player.AddComponent<CapsuleCollider>();
  capsule.SetCenter({0, 0.9f, 0});
  capsule.SetHeight(1.8f);
  capsule.SetRadius(0.3f);
  PlayerMover& mover = player.AddComponent<PlayerMover>();
  engine.Frames(3);
  EXPECT_TRUE(mover.grounded) << "its own capsule does not count as ground";
  EXPECT_EQ(mover.fallingDistance, 0.0f);

  player.transform().SetPosition({0, 3, 0});
  engine.Frames(3);
  EXPECT_FALSE(mover.grounded);
  player.transform().SetPosition({0, 1, 0});
  engine.Frames(3);
  EXPECT_NEAR(mover.fallingDistance, 2.0f, 1e-4f);
  player.transform().SetPosition({0, 0, 0});
  engine.Frames(3);
  EXPECT_TRUE(mover.grounded);
  EXPECT_EQ(mover.fallingDistance, 0.0f);
}

}  // namespace
}  // namespace marksman::platform::testing
