// What the files of the physics world share: the dispatcher that vetoes
// ignored pairs, the kinds of bad query input counted for the log, and the
// pose stamps that tell whether a transform moved. Private to the physics folder.
#pragma once

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/transform.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world.h"

namespace marksman::platform {

// Lets the world veto contacts between pairs of objects set to ignore each other.
class FilteringDispatcher final : public btCollisionDispatcher {
 public:
  FilteringDispatcher(btCollisionConfiguration* configuration, const PhysicsWorld& world)
      : btCollisionDispatcher(configuration), world_(world) {}
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (!btCollisionDispatcher::needsCollision(a, b)) return false;
    return world_.BulletPairAllowed(*a, *b);
  }

 private:
  const PhysicsWorld& world_;
};

namespace physics_detail {

// Bad query arguments, each logged on its 1st, 10th, 100th... occurrence so a
// broken caller running every frame does not flood the log.
enum BadInput : int { kBadOrigin, kBadDirection, kBadDistance, kBadRadius, kZeroLine, kBadPose, kBadInputKinds };

// Changes whenever the transform's world pose may have: its own values, a
// parent's, or the parent chain (see Transform::WorldVersion).
inline std::uint64_t PoseStamp(const Transform& t) { return t.WorldVersion(); }

inline glm::vec3 AbsScale(const Transform& t) { return glm::abs(t.LossyScale()); }

/// A vector as "(x, y, z)" for log lines.
std::string Vec(const glm::vec3& v);

}  // namespace physics_detail
}  // namespace marksman::platform
