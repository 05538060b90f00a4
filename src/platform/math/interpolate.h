// Interpolation and smoothing used by props, cameras and the player's view.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace marksman::platform {

/// Linear interpolation; the factor is clamped to 0..1.
float Lerp(float a, float b, float t);
glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t);
/// Linear interpolation without clamping the factor.
float LerpUnclamped(float a, float b, float t);
/// Where `value` lies between a and b, clamped to 0..1 (0 when a == b).
float InverseLerp(float a, float b, float value);
/// Spherical interpolation of rotations along the shorter arc; t clamped to 0..1.
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);
/// Linear interpolation of angles in degrees along the shorter way round; t clamped.
float LerpAngle(float a, float b, float t);

/// Shortest signed difference from angle a to angle b in degrees, -180..180.
float DeltaAngle(float a, float b);
/// Moves `current` towards `target` by at most `maxDelta` (negative moves away).
float MoveTowards(float current, float target, float maxDelta);
glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target, float maxDelta);
/// MoveTowards for angles in degrees, taking the shorter way round.
float MoveTowardsAngle(float current, float target, float maxDelta);
/// Rotates `from` towards `to` by at most `maxDegrees`.
glm::quat RotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees);

/// Critically damped smoothing towards `target`.
/// `velocity` is the caller's state, updated each call; `smoothTime` is roughly the
/// seconds to reach the target (clamped to at least 0.0001); `maxSpeed` limits units
/// per second; `deltaTime` is the step in seconds (0 leaves everything as it is).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);
glm::vec3 SmoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity,
                     float smoothTime, float maxSpeed, float deltaTime);
/// SmoothDamp for angles in degrees, taking the shorter way round.
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                      float maxSpeed, float deltaTime);

/// Repeats t in [0, length).
float Repeat(float t, float length);
/// Ping-pongs t between 0 and length.
float PingPong(float t, float length);

}  // namespace marksman::platform
