/*
 * Blends, steps and smooths numbers, vectors, angles and rotations. The angle versions rest on
 * DeltaAngle, which rests on Repeat: they turn the target into a signed shortest offset from the
 * current angle and then work as on plain numbers, so their results can lie outside 0..360.
 * SmoothDamp keeps its only state in the caller's velocity, which must be passed back in on the
 * next step.
 */
#include "platform/math/interpolate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/math/conventions.h"

namespace marksman::platform {

float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

float InverseLerp(float a, float b, float value) {
  // Avoids dividing by zero. A falling range works too: a = 10, b = 0, value = 2.5 gives 0.75.
  if (a == b) return 0.0f;
  return std::clamp((value - a) / (b - a), 0.0f, 1.0f);
}

glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // b and -b are the same rotation; the one with a non-negative dot lies on the shorter arc.
  glm::quat end = glm::dot(a, b) < 0.0f ? -b : b;
  return glm::normalize(glm::slerp(a, end, t));
}

float Repeat(float t, float length) {
  if (length <= 0.0f) return 0.0f;
  // floor rounds down for negative t as well, so -30 over 360 gives -30 + 360 = 330. The clamp
  // holds rounding errors within the bounds.
  return std::clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
  if (length <= 0.0f) return 0.0f;
  t = Repeat(t, length * 2.0f);
  // Folds the second half back: with length 3, t = 4 gives 3 - |4 - 3| = 2.
  return length - std::abs(t - length);
}

float DeltaAngle(float a, float b) {
  // From 350 to 10 the raw -340 repeats to 20; from 10 to 350 the 340 becomes -20.
  float delta = Repeat(b - a, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * std::clamp(t, 0.0f, 1.0f); }

float MoveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? 1.0f : -1.0f) * maxDelta;
}

glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDelta) {
  glm::vec3 to = target - current;
  float dist = glm::length(to);
  if (dist <= maxDelta || dist < 1e-9f) return target;
  return current + to / dist * maxDelta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
  float delta = DeltaAngle(current, target);
  // Within reach the target is returned as given, not as current + delta, which could differ by
  // whole turns.
  if (-maxDelta < delta && delta < maxDelta) return target;
  return MoveTowards(current, current + delta, maxDelta);
}

glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
  float angle = AngleBetween(from, to);
  if (angle < 1e-4f) return to;
  // The step becomes a fraction of the whole angle: 30 degrees out of 90 is t = 1/3. The check
  // above keeps the divisor away from zero.
  return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
  if (deltaTime <= 0.0f) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  // The usual closed form of a critically damped spring, with its exponential
  // replaced by a rational approximation that stays stable for large steps.
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float originalTarget = target;
  float maxChange = maxSpeed * smoothTime;
  // Limits speed by pulling the working target closer: from 0 to 100 with maxSpeed 10 and
  // smoothTime 0.5, the spring aims at 5. The real target is kept for the overshoot test.
  change = std::clamp(change, -maxChange, maxChange);
  target = current - change;
  float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  float output = target + (change + temp) * exp;
  // Never overshoot the original target.
  if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
    output = originalTarget;
    // output now equals the target, so this sets the velocity to 0 and the next step starts from
    // rest.
    velocity = (output - originalTarget) / deltaTime;
  }
  return output;
}

glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                     float smoothTime, float maxSpeed, float deltaTime) {
  if (deltaTime <= 0.0f) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2.0f / smoothTime;
  float x = omega * deltaTime;
  float exp = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  glm::vec3 change = current - target;
  glm::vec3 originalTarget = target;
  float maxChange = maxSpeed * smoothTime;
  float len = glm::length(change);
  // Shortens the whole vector instead of each axis, so the direction of travel is kept.
  if (len > maxChange && len > 0.0f) change = change / len * maxChange;
  glm::vec3 clampedTarget = current - change;
  glm::vec3 temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * exp;
  glm::vec3 output = clampedTarget + (change + temp) * exp;
  // A positive dot means the step has gone beyond the target as seen from the start.
  if (glm::dot(originalTarget - current, output - originalTarget) > 0.0f) {
    output = originalTarget;
    velocity = (output - originalTarget) / deltaTime;
  }
  return output;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float maxSpeed, float deltaTime) {
  target = current + DeltaAngle(current, target);
  return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

}  // namespace marksman::platform
