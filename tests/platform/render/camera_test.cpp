/*
 * Checks how a camera maps between world and screen, and which camera counts as the main one. The
 * fixture starts an engine with one empty scene and puts a tagged camera at (1, 2, 3); each test
 * then moves, narrows or switches off that camera and reads the result. Pixel checks are made
 * around a screen centre of (640, 360).
 */
#include <memory>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/render/camera.h"

namespace marksman::platform {
namespace {

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<Engine>(EngineConfig{});
    engine_->scenes().Register("Test", [](Scene&) {});
    // Index 0 is the scene registered just above, so the registration has to come first.
    engine_->StartWithScene(0);
    GameObject& o = engine_->CreateObject("Main Camera");
    o.SetTag("MainCamera");
    camera_ = &o.AddComponent<Camera>();
    o.transform().SetPosition({1.0f, 2.0f, 3.0f});
  }
  std::unique_ptr<Engine> engine_;
  // Borrowed: the camera belongs to an object inside engine_ and is valid only while that object
  // lives.
  Camera* camera_ = nullptr;
};

TEST_F(CameraTest, TheScreenCentreLooksAlongTheCamerasForward) {
  camera_->transform().SetEulerAngles({10.0f, 30.0f, 0.0f});
  ViewRay ray = camera_->ScreenPointToRay({640.0f, 360.0f});
  EXPECT_NEAR(glm::dot(ray.direction, camera_->transform().Forward()), 1.0f, 1e-4f);
  EXPECT_NEAR(glm::length(ray.origin - glm::vec3(1, 2, 3)), 0.0f, 1e-4f);
  glm::vec3 ahead = camera_->transform().Position() + camera_->transform().Forward() * 10.0f;
  glm::vec3 s = camera_->WorldToScreenPoint(ahead);
  EXPECT_NEAR(s.x, 640.0f, 0.01f);
  EXPECT_NEAR(s.y, 360.0f, 0.01f);
  EXPECT_NEAR(s.z, 10.0f, 1e-3f);
}

TEST_F(CameraTest, RightIsRightAndUpIsUpOnTheScreen) {
  // The camera is not turned here and looks along +Z, so world offsets double as right, up and
  // ahead.
  glm::vec3 p = camera_->transform().Position();
  glm::vec3 right = camera_->WorldToScreenPoint(p + glm::vec3(1, 0, 10));
  glm::vec3 up = camera_->WorldToScreenPoint(p + glm::vec3(0, 1, 10));
  glm::vec3 behind = camera_->WorldToScreenPoint(p + glm::vec3(0, 0, -10));
  EXPECT_GT(right.x, 640.0f);
  EXPECT_NEAR(right.y, 360.0f, 0.01f);
  EXPECT_GT(up.y, 360.0f);
  EXPECT_LT(behind.z, 0.0f);
  // A ray through a point of the screen passes through what is drawn there.
  ViewRay ray = camera_->ScreenPointToRay({right.x, right.y});
  // At takes a distance along the ray, not a depth: this point is 10 deep but sqrt(101), about
  // 10.05, away.
  glm::vec3 hit = ray.At(glm::length(glm::vec3(1, 0, 10)));
  EXPECT_NEAR(glm::length(hit - (p + glm::vec3(1, 0, 10))), 0.0f, 1e-3f);
}

TEST_F(CameraTest, ANarrowerFieldOfViewMagnifiesLikeTheScope) {
  glm::vec3 target = camera_->transform().Position() + glm::vec3(1, 0, 10);
  float wide = camera_->WorldToScreenPoint(target).x - 640.0f;
  camera_->fieldOfView = 15.0f;
  float narrow = camera_->WorldToScreenPoint(target).x - 640.0f;
  // Magnification follows the tangent of half the angle: from 60 to 15 degrees it is 0.577 /
  // 0.132, about 4.4.
  EXPECT_GT(narrow, wide * 3.5f);
  camera_->fieldOfView = 0.0f;  // nonsense is clamped, not divided by
  EXPECT_TRUE(std::isfinite(camera_->WorldToScreenPoint(target).x));
}

TEST_F(CameraTest, TheMainCameraIsTheTaggedOne) {
  GameObject& weapon = engine_->CreateObject("Weapon Camera");
  Camera& wc = weapon.AddComponent<Camera>();
  wc.depth = -1.0f;
  EXPECT_EQ(Camera::Main(), camera_);
  camera_->gameObject().SetActive(false);
  // With the tagged camera inactive, an active untagged one takes its place.
  EXPECT_EQ(Camera::Main(), &wc);
  weapon.SetActive(false);
  EXPECT_EQ(Camera::Main(), nullptr);
}

}  // namespace
}  // namespace marksman::platform
