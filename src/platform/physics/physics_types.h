// Plain types shared by the physics queries, colliders and bodies: layer
// masks, hit results and the ways a force can be applied.
#pragma once

#include <cstdint>
#include <initializer_list>

#include <glm/glm.hpp>

namespace marksman::platform {

class Collider;
class GameObject;
class RigidBody;
class Transform;

/// A set of physics layers (0..31), one bit per layer.
using LayerMask = std::uint32_t;

inline constexpr int kLayerCount = 32;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
inline constexpr LayerMask kNoLayers = 0u;

/// The bit of one layer; 0 for a layer outside 0..31.
constexpr LayerMask LayerBit(int layer) {
  return (layer >= 0 && layer < kLayerCount) ? (LayerMask{1} << layer) : kNoLayers;
}
/// A mask of several layers, e.g. LayerMaskOf({0, 10, 11}).
constexpr LayerMask LayerMaskOf(std::initializer_list<int> layers) {
  LayerMask mask = kNoLayers;
  for (int layer : layers) mask |= LayerBit(layer);
  return mask;
}
constexpr bool MaskHasLayer(LayerMask mask, int layer) { return (mask & LayerBit(layer)) != 0; }

/// Longest cast the queries accept, in metres; longer (or infinite) casts are cut to it.
inline constexpr float kMaxCastDistance = 100000.0f;

/// Whether a query reports trigger colliders. Triggers are hit by default.
enum class TriggerQuery { Collide, Ignore };

/// One collider met by a cast.
struct RaycastHit {
  /// The collider hit. Valid until the end of the frame (destruction waits until then).
  Collider* collider = nullptr;
  /// Where the ray (or the swept sphere) touched it, in world space.
  glm::vec3 point{0.0f};
  /// Unit surface normal at `point`, facing the caster.
  glm::vec3 normal{0.0f};
  /// Metres travelled from the origin to the hit, 0..maxDistance.
  float distance = 0.0f;

  GameObject& gameObject() const;
  Transform& transform() const;
  /// The body the collider belongs to, or nullptr for a static collider.
  RigidBody* rigidbody() const;
};

/// How RigidBody::AddForce and AddTorque read their argument.
enum class ForceMode {
  Force,           ///< newtons (newton-metres), spread over the next physics step; mass matters
  Impulse,         ///< newton-seconds, at once; mass matters
  VelocityChange,  ///< metres per second (radians per second), at once; mass ignored
  Acceleration,    ///< metres per second squared over the next step; mass ignored
};

}  // namespace marksman::platform
