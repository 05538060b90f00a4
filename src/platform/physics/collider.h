// Colliders: the shapes the physics world knows a scene object by.
//
// A collider follows its object's transform (position, rotation and scale,
// parents included). Without a RigidBody on the same object it is static:
// cast against, touched by bodies, never moved by them. With an enabled
// RigidBody on the same object, the non-trigger colliders of that object make
// up the body's shape. Trigger colliders never push anything: they report
// contacts to the OnTriggerEnter/Stay/Exit hooks of the components of both
// objects instead, whatever bodies the two sides have.
//
// Disabling a collider (or its object) takes it out of the world: no hits, no
// contacts, and any IgnoreCollision set up for it is forgotten.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/physics/physics_types.h"

class btCollisionObject;
class btCollisionShape;
class btStridingMeshInterface;

namespace marksman::platform {

class PhysicsWorld;

/// A Bullet shape and the mesh data it may point into.
struct ColliderShape {
  ColliderShape();
  ColliderShape(ColliderShape&&) noexcept;
  ColliderShape& operator=(ColliderShape&&) noexcept;
  ~ColliderShape();
  // The mesh first: the shape points into it, so it must go last.
  std::unique_ptr<btStridingMeshInterface> mesh;
  std::unique_ptr<btCollisionShape> shape;
};

class Collider : public Component {
 public:
  Collider();
  /// Copies the settings, never the physics state.
  Collider(const Collider& other);
  ~Collider() override;

  /// A trigger reports contacts and pushes nothing.
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  /// Offset of the shape from the object's origin, in the object's local space (scaled with it).
  const glm::vec3& center() const { return center_; }
  void SetCenter(const glm::vec3& center);
  /// Surface friction, 0..1 (usually 0.6); bodies use their first collider's.
  float friction() const { return friction_; }
  void SetFriction(float friction);
  /// Bounciness, 0 (no bounce) .. 1 (keeps all speed).
  float bounciness() const { return bounciness_; }
  void SetBounciness(float bounciness);

  /// The enabled RigidBody this collider is part of, or nullptr (static or trigger).
  RigidBody* attachedRigidbody() const { return body_; }
  /// In the physics world now (enabled on an active object, with a world installed).
  bool inWorld() const { return world_ != nullptr; }

  /// Appends this collider's surface in world space as triangles (three indices each),
  /// outward faces wound so that cross(b - a, c - a) points out. Spheres and capsules
  /// give their bounding box. Used to build the navigation mesh.
  virtual void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const = 0;

  // Used by the physics world.
  /// The shape at this world scale (absolute values); a part of a dynamic body
  /// must be convex.
  virtual ColliderShape MakeShape(const glm::vec3& scale, bool forDynamicBody) const = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  /// Tells the world that the shape's settings changed.
  void ShapeChanged();
  /// The object's name for log lines, "?" before the collider is added.
  std::string OwnerName() const;
  /// Local-space box (centre, half size) that bounds the shape before scaling.
  void AppendLocalBox(const glm::vec3& halfSize, std::vector<glm::vec3>& vertices,
                      std::vector<int>& indices) const;

 private:
  friend class PhysicsWorld;
  friend class RigidBody;

  bool isTrigger_ = false;
  glm::vec3 center_{0.0f};
  float friction_ = 0.6f;
  float bounciness_ = 0.0f;

  // Physics state, never copied.
  PhysicsWorld* world_ = nullptr;
  RigidBody* body_ = nullptr;
  ColliderShape shape_;
  glm::vec3 shapeScale_{0.0f};
  std::unique_ptr<btCollisionObject> object_;  // set while static or a trigger
  std::uint64_t poseStamp_ = 0;
  std::uint64_t serial_ = 0;
  std::size_t listIndex_ = 0;
  int childIndex_ = -1;  // index in the body's compound shape
};

/// A box of `size` metres (full edge lengths), centred on `center`.
class BoxCollider : public Collider {
 public:
  const glm::vec3& size() const { return size_; }
  /// Full edge lengths in metres, each > 0.
  void SetSize(const glm::vec3& size);
  void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
  ColliderShape MakeShape(const glm::vec3& scale, bool forDynamicBody) const override;

 private:
  glm::vec3 size_{1.0f};
};

/// A ball of `radius` metres; the largest scale axis scales it.
class SphereCollider : public Collider {
 public:
  float radius() const { return radius_; }
  /// Metres, > 0.
  void SetRadius(float radius);
  void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
  ColliderShape MakeShape(const glm::vec3& scale, bool forDynamicBody) const override;

 private:
  float radius_ = 0.5f;
};

/// A capsule along one local axis: `height` is the full length, caps included.
class CapsuleCollider : public Collider {
 public:
  enum class Axis { X = 0, Y = 1, Z = 2 };
  float radius() const { return radius_; }
  /// Metres, > 0.
  void SetRadius(float radius);
  /// Full length in metres, caps included; below 2 × radius it is a ball.
  float height() const { return height_; }
  void SetHeight(float height);
  Axis direction() const { return direction_; }
  void SetDirection(Axis axis);
  void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
  ColliderShape MakeShape(const glm::vec3& scale, bool forDynamicBody) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  Axis direction_ = Axis::Y;
};

/// A surface of triangles in the object's local space. A concave mesh can only be
/// static or kinematic; a convex one (its hull is used) may also be dynamic. A
/// concave mesh on a dynamic body is logged and collides as its hull.
class MeshCollider : public Collider {
 public:
  /// `indices` holds three vertex indices per triangle; cross(b - a, c - a) should
  /// point out of the walkable side. Indices out of range drop their triangle.
  void SetMesh(std::vector<glm::vec3> vertices, std::vector<int> indices);
  const std::vector<glm::vec3>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  bool convex() const { return convex_; }
  void SetConvex(bool convex);
  void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
  ColliderShape MakeShape(const glm::vec3& scale, bool forDynamicBody) const override;

 private:
  std::vector<glm::vec3> vertices_;
  std::vector<int> indices_;
  bool convex_ = false;
};

}  // namespace marksman::platform
