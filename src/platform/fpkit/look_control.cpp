/*
 * Keeps the aim as a yaw and a pitch and builds the object's local rotation from them. While time
 * runs, each frame feeds the scaled look axes to Turn, shrinks the recoil and, outside third
 * person, writes the rotation. LookAlong goes the other way, from a world direction back to the
 * two angles.
 */
#include "platform/fpkit/look_control.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/fpkit/sights_control.h"
#include "platform/math/interpolate.h"

namespace marksman::platform {

namespace {

// fmod keeps the sign: 370 becomes 10 and -370 becomes -10.
float WrapYaw(float degrees) { return std::fmod(degrees, 360.0f); }

}  // namespace

glm::quat LookControl::LocalRotation() const {
  return baseRotation * QuatFromEuler({-(vertical + recoilY), horizontal + recoilX, 0.0f});
}

void LookControl::Turn(float yawDegrees, float pitchDegrees) {
  horizontalDelta = yawDegrees;
  horizontal = WrapYaw(horizontal + yawDegrees);
  vertical = std::clamp(vertical + pitchDegrees, minimumY, maximumY);
  if (yawDegrees != 0.0f || pitchDegrees != 0.0f) lastLookTime = Time::Now();
}

void LookControl::LookAlong(const glm::vec3& worldDirection) {
  if (glm::dot(worldDirection, worldDirection) < 1e-12f) return;
  glm::vec3 d = glm::normalize(worldDirection);
  // Into the parent's space, then out of the base rotation.
  if (Transform* parent = transform().Parent()) d = parent->InverseTransformDirection(d);
  d = glm::inverse(baseRotation) * d;
  horizontal = WrapYaw(glm::degrees(std::atan2(d.x, d.z)));
  vertical = std::clamp(glm::degrees(std::asin(std::clamp(d.y, -1.0f, 1.0f))), minimumY, maximumY);
  recoilX = 0.0f;
  recoilY = 0.0f;
  horizontalDelta = 0.0f;
  lastLookTime = Time::Now();
  if (!thirdPerson) transform().SetLocalRotation(LocalRotation());
}

void LookControl::OnFrame() {
  horizontalDelta = 0.0f;
  // Paused: the canvas owns the finger and the view holds still.
  if (Time::Scale() <= 0.0f) return;
  if (!sights) {
    if (Transform* parent = transform().Parent()) sights = parent->gameObject().GetComponentInChildren<SightsControl>();
  }
  float scale = sensitivity * playerSensitivity;
  if (zoomScalesSensitivity && sights && sights->defaultFov > 0.0f) {
    // With an open view of 60 degrees and a scope at 15 the factor is 0.25. The floor of 0.05
    // keeps the view turnable at extreme zoom.
    scale *= std::clamp(sights->fieldOfView / sights->defaultFov, 0.05f, 1.0f);
  }
  InputSystem& input = Engine::Current().input();
  Turn(input.GetAxis("Mouse X") * scale, input.GetAxis("Mouse Y") * scale);

  // Share of the recoil removed in this frame: 0.12 at rate 6 and 0.02 s. The cap at 1 makes a
  // very long frame end at zero instead of swinging past it.
  const float settle = std::clamp(Time::Delta() * recoilRecovery, 0.0f, 1.0f);
  recoilX -= recoilX * settle;
  recoilY -= recoilY * settle;

  if (thirdPerson) return;
  xQuat = AngleAxis(horizontal + recoilX, kUp);
  yQuat = AngleAxis(-(vertical + recoilY), kRight);
  transform().SetLocalRotation(baseRotation * xQuat * yQuat);
}

}  // namespace marksman::platform
