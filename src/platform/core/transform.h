// Position, rotation and scale of a scene object, in its parent's space and in
// the world. World values are worked out from the parent chain when first
// asked for after a change and kept until this object or one above it changes
// again, so an object that does not move costs nothing to ask where it is.
// A kept value is bit for bit what working it out afresh would give.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/layout_watcher.h"
#include "platform/math/conventions.h"

namespace marksman::platform {

class GameObject;

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }

  // Local space (relative to the parent).
  const glm::vec3& LocalPosition() const { return localPosition_; }
  void SetLocalPosition(const glm::vec3& p);
  const glm::quat& LocalRotation() const { return localRotation_; }
  void SetLocalRotation(const glm::quat& q);
  const glm::vec3& LocalScale() const { return localScale_; }
  void SetLocalScale(const glm::vec3& s);
  /// Local Euler angles in degrees (see math/conventions.h).
  glm::vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);

  // World space.
  glm::vec3 Position() const;
  void SetPosition(const glm::vec3& p);
  glm::quat Rotation() const;
  void SetRotation(const glm::quat& q);
  glm::vec3 EulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  /// Scale as seen in the world, ignoring any skew from rotated parents.
  glm::vec3 LossyScale() const;
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

  glm::vec3 Forward() const;
  glm::vec3 Right() const;
  glm::vec3 Up() const;
  /// Turns the object so that its forward points along `direction`.
  void SetForward(const glm::vec3& direction);

  glm::mat4 LocalToWorld() const;
  glm::mat4 WorldToLocal() const;
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 TransformDirection(const glm::vec3& local) const;  ///< rotation only
  glm::vec3 TransformVector(const glm::vec3& local) const;     ///< rotation and scale
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 InverseTransformDirection(const glm::vec3& world) const;

  /// Turns forward towards `target`, keeping up as close to `worldUp` as possible.
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = kUp);
  void LookAt(const Transform& target, const glm::vec3& worldUp = kUp);
  /// Rotates by Euler angles in degrees, about local axes (Self) or world axes.
  void Rotate(const glm::vec3& eulerDegrees, Space relativeTo = Space::Self);
  void Rotate(const glm::vec3& axis, float degrees, Space relativeTo = Space::Self);
  void RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);
  /// Moves by `offset`, read in local axes (Self) or world axes.
  void Translate(const glm::vec3& offset, Space relativeTo = Space::Self);

  // Hierarchy.
  Transform* Parent() const { return parent_; }
  /// Re-parents; with `worldPositionStays` the world pose is kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform& Root();
  int ChildCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& Children() const { return children_; }
  /// A direct child by name, or a path of names separated by '/'; nullptr if none.
  Transform* Find(std::string_view path) const;
  /// True when this is `other` or below it.
  bool IsChildOf(const Transform& other) const;
  int SiblingIndex() const;

  /// Bumped on every change of this transform's own values or parent; physics
  /// and drawing compare it to skip unchanged objects.
  std::uint32_t Version() const { return version_; }
  /// Changes whenever the world pose may have changed: a change of this
  /// transform's values, of any parent's, or of the parent chain. Never 0, so
  /// a stamp of 0 means "not seen yet". Physics compares it to sync only what moved.
  std::uint64_t WorldVersion() const {
    CleanWorld();
    return worldVersion_;
  }

 private:
  friend class GameObject;
  friend class Engine;
  void Touch() {
    ++version_;
    if (layoutWatched_) LayoutWatcher::NoteInputChanged();
    MarkWorldDirty();
  }
  void DetachFromParent();
  // Marks the kept world values of this transform and everything below it stale.
  // A stale transform's children are all stale too, so the walk stops at one.
  void MarkWorldDirty();
  // Works the world values out again from the parent's, if they are stale.
  void CleanWorld() const {
    if (worldDirty_) RecomputeWorld();
  }
  void RecomputeWorld() const;
  const glm::mat4& WorldMatrix() const {
    CleanWorld();
    return world_;
  }
  const glm::mat4& InverseWorldMatrix() const;

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  std::uint32_t version_ = 0;
  bool layoutWatched_ = false;  ///< a canvas places the object: its turn and scale are layout's too

  // Kept world values, valid while worldDirty_ is false.
  mutable glm::mat4 world_{1.0f};
  mutable glm::mat4 worldInverse_{1.0f};
  mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::vec3 worldPosition_{0.0f};
  mutable glm::vec3 lossyScale_{1.0f};
  mutable std::uint64_t worldVersion_ = 0;
  mutable bool worldDirty_ = true;
  mutable bool inverseDirty_ = true;
};

}  // namespace marksman::platform
