// The game's spatial conventions, written down once.
//
//  - Y is up, +Z is forward, +X is right: a left-handed frame. A unit at
//    rest looks along +Z.
//  - Units are metres and seconds; angles the game sees are degrees.
//  - Euler angles (x, y, z) are pitch, yaw and roll. A rotation is built
//    roll first (about Z), then pitch (about X), then yaw (about Y):
//    q = Ry(y) * Rx(x) * Rz(z). Positive pitch tips the view down,
//    positive yaw turns it to the right seen from above.
//  - Euler angles read back from a rotation lie in [0, 360).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace marksman::platform {

inline constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr glm::vec3 kRight{1.0f, 0.0f, 0.0f};

/// Rotation from Euler angles in degrees (pitch, yaw, roll), see above.
glm::quat QuatFromEuler(const glm::vec3& degrees);
/// Euler angles in degrees, each in [0, 360), of a rotation.
glm::vec3 EulerFromQuat(const glm::quat& q);
/// Rotation of `degrees` about `axis` (need not be normalised; zero gives identity).
glm::quat AngleAxis(float degrees, const glm::vec3& axis);
/// Rotation whose forward (+Z) is `forward` and whose up is as close to `up` as it can be.
/// A zero forward gives identity.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = kUp);
/// Angle in degrees between two rotations, 0..180.
float AngleBetween(const glm::quat& a, const glm::quat& b);
/// Angle in degrees between two vectors, 0..180 (0 when either is zero).
float AngleBetween(const glm::vec3& a, const glm::vec3& b);

}  // namespace marksman::platform
