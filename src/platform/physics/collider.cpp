/*
 * Holds the settings of box, sphere, capsule and mesh colliders and turns them into Bullet shapes
 * and world-space triangles. Setters check or clamp numeric input, store it and call ShapeChanged,
 * which passes the news to the physics world the collider is in, if any. MakeShape bakes the given
 * world scale into the shape but leaves out the centre offset, while AppendWorldTriangles applies
 * the object's full matrix and the centre. OnEnable and OnDisable enter and leave the world.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <array>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world.h"

namespace marksman::platform {

namespace {

// Floor for radii and box half sizes in MakeShape, so that a scale of 0 on an axis still gives a
// shape with some thickness.
constexpr float kMinSize = 0.001f;

// NaN, infinity, zero and negative values all give the fallback and a warning, so a stored size is
// always finite and above 0.
float Positive(float v, float fallback, const char* what) {
  if (std::isfinite(v) && v > 0.0f) return v;
  LogWarning(std::string("physics: collider ") + what + " " + std::to_string(v) + " must be above 0, using " +
             std::to_string(fallback));
  return fallback;
}

void AppendBox(const glm::mat4& toWorld, const glm::vec3& c, const glm::vec3& h, std::vector<glm::vec3>& vertices,
               std::vector<int>& indices) {
  // Indices are offset by the vertices already in the list, so several colliders can append to the
  // same pair of lists. With 8 vertices present, the first triangle 2, 6, 7 becomes 10, 14, 15.
  const int base = static_cast<int>(vertices.size());
  for (int i = 0; i < 8; ++i) {
    glm::vec3 local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    vertices.push_back(glm::vec3(toWorld * glm::vec4(c + local, 1.0f)));
  }
  // Corners: bit 0 = +x, bit 1 = +y, bit 2 = +z. Each face as two triangles whose
  // cross(b - a, c - a) points out of the box.
  static constexpr std::array<int, 36> kTris = {
      2, 6, 7, 2, 7, 3,  // +y
      0, 1, 5, 0, 5, 4,  // -y
      1, 3, 7, 1, 7, 5,  // +x
      0, 4, 6, 0, 6, 2,  // -x
      4, 5, 7, 4, 7, 6,  // +z
      0, 2, 3, 0, 3, 1,  // -z
  };
  for (int i : kTris) indices.push_back(base + i);
}

}  // namespace

// These are defaulted here rather than in the header because destroying the unique_ptr members
// needs the complete Bullet types, which the header only declares.
ColliderShape::ColliderShape() = default;
ColliderShape::ColliderShape(ColliderShape&&) noexcept = default;
ColliderShape& ColliderShape::operator=(ColliderShape&&) noexcept = default;
ColliderShape::~ColliderShape() = default;

Collider::Collider() = default;
// The members not listed keep their defaults, so a copy starts with no world, body or Bullet
// object, even when the source is in the world.
Collider::Collider(const Collider& other)
    : Component(other),
      isTrigger_(other.isTrigger_),
      center_(other.center_),
      friction_(other.friction_),
      bounciness_(other.bounciness_) {}
Collider::~Collider() = default;

void Collider::OnEnable() {
  PhysicsWorld* world = Engine::Current().GetService<PhysicsWorld>();
  if (!world) {
    LogWarning("physics: collider on \"" + gameObject().name() +
               "\" enabled with no physics world installed: it takes no part in physics");
    return;
  }
  world->ColliderEnabled(*this);
}

void Collider::OnDisable() {
  // world_ is null when OnEnable found no physics world, and then there is nothing to leave.
  if (world_) world_->ColliderDisabled(*this);
}

std::string Collider::OwnerName() const { return HasOwner() ? gameObject().name() : std::string("?"); }

void Collider::ShapeChanged() {
  if (world_) world_->ColliderChanged(*this);
}

void Collider::SetTrigger(bool trigger) {
  // Setting the same value again returns early, which spares the world a needless change notice.
  if (isTrigger_ == trigger) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider::SetCenter(const glm::vec3& center) {
  if (!Finite(center)) {
    LogWarning("physics: collider centre on \"" + OwnerName() + "\" is not a number, ignored");
    return;
  }
  center_ = center;
  ShapeChanged();
}

void Collider::SetFriction(float friction) {
  // The finite test comes first because std::clamp would let NaN through. So 1.4 becomes 1, while
  // infinity becomes the default 0.6 and not 1.
  friction_ = std::isfinite(friction) ? std::clamp(friction, 0.0f, 1.0f) : 0.6f;
  ShapeChanged();
}

void Collider::SetBounciness(float bounciness) {
  bounciness_ = std::isfinite(bounciness) ? std::clamp(bounciness, 0.0f, 1.0f) : 0.0f;
  ShapeChanged();
}

void Collider::AppendLocalBox(const glm::vec3& halfSize, std::vector<glm::vec3>& vertices,
                              std::vector<int>& indices) const {
  AppendBox(transform().LocalToWorld(), center_, halfSize, vertices, indices);
}

// ---------------------------------------------------------------- box

void BoxCollider::SetSize(const glm::vec3& size) {
  size_ = {Positive(size.x, 1.0f, "size x"), Positive(size.y, 1.0f, "size y"), Positive(size.z, 1.0f, "size z")};
  ShapeChanged();
}

void BoxCollider::AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
  // Only the halving happens here: the object's scale comes in through the LocalToWorld matrix, so
  // multiplying by it here would apply it twice.
  AppendLocalBox(size_ * 0.5f, vertices, indices);
}

ColliderShape BoxCollider::MakeShape(const glm::vec3& scale, bool /*forDynamicBody*/) const {
  ColliderShape out;
  // Bullet's box takes half edge lengths: size 2 at scale 3 gives 3. Scale has to be applied here,
  // since the shape gets no matrix.
  glm::vec3 half = glm::max(size_ * scale * 0.5f, glm::vec3(kMinSize));
  out.shape = std::make_unique<btBoxShape>(ToBt(half));
  return out;
}

// ---------------------------------------------------------------- sphere

void SphereCollider::SetRadius(float radius) {
  radius_ = Positive(radius, 0.5f, "radius");
  ShapeChanged();
}

void SphereCollider::AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
  AppendLocalBox(glm::vec3(radius_), vertices, indices);
}

ColliderShape SphereCollider::MakeShape(const glm::vec3& scale, bool /*forDynamicBody*/) const {
  ColliderShape out;
  // A Bullet sphere cannot be stretched, so the largest axis decides: radius 0.5 at scale (1, 3,
  // 2) gives 1.5.
  float s = std::max({scale.x, scale.y, scale.z});
  out.shape = std::make_unique<btSphereShape>(std::max(radius_ * s, kMinSize));
  return out;
}

// ---------------------------------------------------------------- capsule

void CapsuleCollider::SetRadius(float radius) {
  radius_ = Positive(radius, 0.5f, "radius");
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
  height_ = Positive(height, 2.0f, "height");
  ShapeChanged();
}

void CapsuleCollider::SetDirection(Axis axis) {
  direction_ = axis;
  ShapeChanged();
}

void CapsuleCollider::AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
  glm::vec3 half(radius_);
  // The half length never drops below the radius, which matches the ball that a too short capsule
  // becomes: radius 0.5 with height 0.6 gives 0.5, not 0.3.
  half[static_cast<int>(direction_)] = std::max(height_ * 0.5f, radius_);
  AppendLocalBox(half, vertices, indices);
}

ColliderShape CapsuleCollider::MakeShape(const glm::vec3& scale, bool /*forDynamicBody*/) const {
  ColliderShape out;
  const int axis = static_cast<int>(direction_);
  // The radius follows the larger of the two scales across the axis; the scale along the axis
  // affects only the length.
  float across = 0.0f;
  for (int i = 0; i < 3; ++i) {
    if (i != axis) across = std::max(across, scale[i]);
  }
  float r = std::max(radius_ * across, kMinSize);
  float h = height_ * scale[axis];
  // Bullet wants the length between the cap centres, not the full height. Radius 0.5 and height 2
  // along Y at scale (1, 2, 1) give r 0.5, h 4 and cylinder 3. At scale (3, 1, 1) r is 1.5 and h
  // 2, so the difference of -1 is raised to 0 and a ball remains.
  float cylinder = std::max(h - 2.0f * r, 0.0f);
  switch (direction_) {
    case Axis::X: out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder); break;
    case Axis::Y: out.shape = std::make_unique<btCapsuleShape>(r, cylinder); break;
    case Axis::Z: out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder); break;
  }
  return out;
}

// ---------------------------------------------------------------- mesh

void MeshCollider::SetMesh(std::vector<glm::vec3> vertices, std::vector<int> indices) {
  const int count = static_cast<int>(vertices.size());
  std::vector<int> kept;
  kept.reserve(indices.size());
  std::size_t dropped = 0;
  // Only whole triples are read: 7 indices give two triangles, and the leftover one is ignored but
  // still triggers the warning below. Writing i + 2 < size also avoids unsigned wraparound on an
  // empty list.
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    int a = indices[i], b = indices[i + 1], c = indices[i + 2];
    // The range tests must stay ahead of the Finite calls, as short-circuiting is what keeps a bad
    // index from reading outside `vertices`.
    bool ok = a >= 0 && b >= 0 && c >= 0 && a < count && b < count && c < count && Finite(vertices[a]) &&
              Finite(vertices[b]) && Finite(vertices[c]);
    if (!ok) {
      ++dropped;
      continue;
    }
    kept.insert(kept.end(), {a, b, c});
  }
  if (dropped > 0 || indices.size() % 3 != 0) {
    LogWarning("physics: mesh collider on \"" + OwnerName() + "\": " +
               std::to_string(dropped) + " triangles with bad indices or vertices dropped");
  }
  vertices_ = std::move(vertices);
  indices_ = std::move(kept);
  if (HasOwner()) ShapeChanged();
}

void MeshCollider::SetConvex(bool convex) {
  convex_ = convex;
  ShapeChanged();
}

void MeshCollider::AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const {
  const glm::mat4 toWorld = transform().LocalToWorld();
  // Taken before the vertices are appended, because the mesh's own indices count from 0 and must
  // be shifted past what the list already held.
  const int base = static_cast<int>(vertices.size());
  for (const glm::vec3& v : vertices_) vertices.push_back(glm::vec3(toWorld * glm::vec4(center() + v, 1.0f)));
  for (int i : indices_) indices.push_back(base + i);
}

ColliderShape MeshCollider::MakeShape(const glm::vec3& scale, bool forDynamicBody) const {
  ColliderShape out;
  if (indices_.empty()) {
    // Nothing to collide with; a tiny ball keeps the world's bookkeeping simple.
    out.shape = std::make_unique<btSphereShape>(kMinSize);
    return out;
  }
  if (!convex_ && forDynamicBody) {
    LogWarning("physics: concave mesh collider on \"" + OwnerName() +
               "\" is part of a dynamic body, which needs a convex shape: its hull is used");
  }
  if (convex_ || forDynamicBody) {
    auto hull = std::make_unique<btConvexHullShape>();
    // Passing false puts off the bounds update for each point, so recalcLocalAabb must run once
    // after the last one.
    for (const glm::vec3& v : vertices_) hull->addPoint(ToBt(v * scale), false);
    hull->recalcLocalAabb();
    out.shape = std::move(hull);
    return out;
  }
  // The first flag selects 32-bit indices. Three vertices are added per triangle with no merging,
  // so 30,000 triangles already make 90,000 vertices, more than 16 bits can number.
  auto mesh = std::make_unique<btTriangleMesh>(true, false);
  for (std::size_t i = 0; i < indices_.size(); i += 3) {
    mesh->addTriangle(ToBt(vertices_[indices_[i]] * scale), ToBt(vertices_[indices_[i + 1]] * scale),
                      ToBt(vertices_[indices_[i + 2]] * scale), false);
  }
  // The constructor builds its search tree from the mesh, so all triangles must be in by now. The
  // shape keeps a plain pointer to the mesh; moving the unique_ptr into `out` leaves that address
  // valid and keeps the data alive with the shape.
  out.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
  out.mesh = std::move(mesh);
  return out;
}

// ---------------------------------------------------------------- hits

GameObject& RaycastHit::gameObject() const {
  MK_ASSERT(collider, "RaycastHit without a collider: test the query's result first");
  return collider->gameObject();
}

Transform& RaycastHit::transform() const { return gameObject().transform(); }

// Unlike gameObject() and transform(), this accepts a hit without a collider and returns nullptr,
// the same answer as for a collider with no body.
RigidBody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

}  // namespace marksman::platform
