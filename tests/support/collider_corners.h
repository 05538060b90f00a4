// The eight corners, in world space, of a collider's box (a capsule's or a
// sphere's bounding box), for tests that look at targets from the eye.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/core/transform.h"
#include "platform/physics/collider.h"

namespace marksman::testing {

inline std::vector<glm::vec3> ColliderCorners(const platform::Collider& collider) {
  using namespace platform;
  glm::vec3 half{0.0f};
  if (auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
    half = box->size() * 0.5f;
  } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
    half = glm::vec3(capsule->radius());
    half[static_cast<int>(capsule->direction())] = capsule->height() * 0.5f;
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
    half = glm::vec3(sphere->radius());
  }
  std::vector<glm::vec3> out;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 sign{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
    out.push_back(collider.transform().TransformPoint(collider.center() + sign * half));
  }
  return out;
}

}  // namespace marksman::testing
