/*
 * Converts between Euler angles, axis and angle, look directions and quaternions, and measures
 * angles between rotations or vectors. Degrees become radians only at the trigonometric calls, and
 * cosines and sines are limited to their valid range first, since rounding just past 1 would give
 * NaN.
 */
#include "platform/math/conventions.h"

#include <algorithm>
#include <cmath>

namespace marksman::platform {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

float Wrap360(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  if (r < 0.0f) r += 360.0f;
  // A tiny negative remainder plus 360 can round to exactly 360, which must read as 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}
}  // namespace

glm::quat AngleAxis(float degrees, const glm::vec3& axis) {
  float len = glm::length(axis);
  if (len < 1e-8f || !std::isfinite(len)) return glm::quat(1, 0, 0, 0);
  return glm::angleAxis(degrees * kDegToRad, axis / len);
}

glm::quat QuatFromEuler(const glm::vec3& degrees) {
  return AngleAxis(degrees.y, kUp) * AngleAxis(degrees.x, kRight) * AngleAxis(degrees.z, kForward);
}

glm::vec3 EulerFromQuat(const glm::quat& q) {
  // M = Ry * Rx * Rz; glm matrices are column-major, m[col][row].
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto at = [&](int row, int col) { return m[col][row]; };
  // In this matrix row 1, column 2 is minus the sine of the pitch. The other entries used below
  // share a factor cos(pitch), which cancels in atan2 but vanishes near 90 degrees. A pitch of -30
  // comes back as 330.
  float sx = std::clamp(-at(1, 2), -1.0f, 1.0f);
  float x = std::asin(sx);
  float y;
  float z;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  } else {
    // Looking straight up or down: yaw and roll turn about the same axis, keep it all in yaw.
    y = std::atan2(-at(2, 0), at(0, 0));
    z = 0.0f;
  }
  return {Wrap360(x * kRadToDeg), Wrap360(y * kRadToDeg), Wrap360(z * kRadToDeg)};
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  float len = glm::length(forward);
  if (len < 1e-8f || !std::isfinite(len)) return glm::quat(1, 0, 0, 0);
  glm::vec3 f = forward / len;
  // With up +Y and forward +Z this gives +X, the right of the left-handed frame.
  glm::vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Up and forward are parallel: any right will do, pick one that is stable.
    r = glm::cross(std::abs(f.y) < 0.99f ? kUp : kForward, f);
  }
  r = glm::normalize(r);
  glm::vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

float AngleBetween(const glm::quat& a, const glm::quat& b) {
  // q and -q are the same rotation, hence the absolute value. The dot is the cosine of half the
  // angle: 0.707 gives 45, doubled to 90.
  float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return 2.0f * std::acos(d) * kRadToDeg;
}

float AngleBetween(const glm::vec3& a, const glm::vec3& b) {
  float la = glm::length(a);
  float lb = glm::length(b);
  if (la < 1e-8f || lb < 1e-8f) return 0.0f;
  float c = std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f);
  return std::acos(c) * kRadToDeg;
}

}  // namespace marksman::platform
