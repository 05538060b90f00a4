// Conversions between the game's glm types and Bullet's, and the tags that
// tell what a Bullet object stands for. Private to the physics folder.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace marksman::platform {

class Collider;
class GameObject;
class RigidBody;

inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
inline btTransform ToBt(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }

inline bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

/// What a Bullet object's user pointer holds (its user index says which).
enum BulletOwnerKind : int { kOwnerNone = 0, kOwnerCollider = 1, kOwnerBody = 2 };

/// The collider a Bullet object (and, for a body, its child shape) stands for.
Collider* ColliderOfBullet(const btCollisionObject& object, int childIndex);
/// The scene object a Bullet object belongs to.
GameObject* OwnerOfBullet(const btCollisionObject& object);

}  // namespace marksman::platform
