/*
 * Keeps an object's pose relative to its parent and derives the world pose from it on demand. The
 * local setters skip unusable or unchanged values and otherwise store them and call Touch; world
 * getters call CleanWorld before reading the cached results. World-space setters convert into the
 * parent's space and end in the local setters, so the same checks apply to them. SetParent and
 * DetachFromParent keep both sides of the parent and child link in step and report the change for
 * layout.
 */
#include "platform/core/transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace marksman::platform {

namespace {
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// Bit for bit, so a 0 never stands in for a -0 the caller meant.
template <typename T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

void Transform::SetLocalPosition(const glm::vec3& p) {
  if (!Finite(p)) {
    LogWarning("transform: ignoring a position that is not a number on \"" + owner_->name() + "\"");
    return;
  }
  // Setting the value it already has is no change: what skips unmoved objects keeps skipping it.
  if (SameBits(p, localPosition_)) return;
  localPosition_ = p;
  Touch();
}

void Transform::SetLocalRotation(const glm::quat& q) {
  // A quaternion shorter than about 1e-6 has no usable direction to normalize, so it is refused
  // like a non-finite one.
  if (!Finite(q) || glm::dot(q, q) < 1e-12f) {
    LogWarning("transform: ignoring a rotation that is not a number on \"" + owner_->name() + "\"");
    return;
  }
  const glm::quat unit = glm::normalize(q);
  // Compared after normalizing: (0, 0, 0, w = 2) becomes w = 1 and counts as no change on an
  // unturned object.
  if (SameBits(unit, localRotation_)) return;
  localRotation_ = unit;
  Touch();
}

void Transform::SetLocalScale(const glm::vec3& s) {
  if (!Finite(s) || SameBits(s, localScale_)) return;
  localScale_ = s;
  Touch();
}

glm::vec3 Transform::LocalEulerAngles() const { return EulerFromQuat(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(QuatFromEuler(degrees)); }

// Every world value is worked out with exactly the expression used when they
// were all computed on demand, so keeping them changes no result by a bit.
void Transform::RecomputeWorld() const {
  // Applied right to left: scale, turn, move. With scale 2, a quarter turn taking x to y and
  // position (5, 0, 0), the point (1, 0, 0) goes to (2, 0, 0), (0, 2, 0) and then (5, 2, 0).
  const glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                          glm::scale(glm::mat4(1.0f), localScale_);
  if (parent_) {
    // The parent's cached fields are read directly below, so they have to be brought up to date
    // first.
    parent_->CleanWorld();
    world_ = parent_->world_ * local;
    worldPosition_ = glm::vec3(parent_->world_ * glm::vec4(localPosition_, 1.0f));
    worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
    // Multiplied axis by axis, which ignores rotation. Under an unevenly scaled parent a turned
    // child is skewed; world_ holds that skew, this value cannot.
    lossyScale_ = parent_->lossyScale_ * localScale_;
  } else {
    world_ = local;
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
    lossyScale_ = localScale_;
  }
  // One counter for every transform: a stamp taken from one object never
  // matches a later pose of another that took its place.
  static std::uint64_t lastWorldVersion = 0;
  worldVersion_ = ++lastWorldVersion;
  worldDirty_ = false;
  // The inverse is left until InverseWorldMatrix asks for it, as many poses never need one.
  inverseDirty_ = true;
}

void Transform::MarkWorldDirty() {
  // Stopping here relies on a rule: below a dirty transform everything is dirty already.
  // RecomputeWorld keeps it by cleaning the parent before the child.
  if (worldDirty_) return;
  worldDirty_ = true;
  for (Transform* child : children_) child->MarkWorldDirty();
}

const glm::mat4& Transform::InverseWorldMatrix() const {
  // Must come before the test, because recomputing the world matrix is what sets inverseDirty_.
  CleanWorld();
  if (inverseDirty_) {
    worldInverse_ = glm::inverse(world_);
    inverseDirty_ = false;
  }
  return worldInverse_;
}

glm::mat4 Transform::LocalToWorld() const { return WorldMatrix(); }

glm::mat4 Transform::WorldToLocal() const { return InverseWorldMatrix(); }

glm::vec3 Transform::Position() const {
  CleanWorld();
  return worldPosition_;
}

void Transform::SetPosition(const glm::vec3& p) {
  // Under an unturned, unscaled parent at (10, 0, 0), world (12, 0, 0) is stored as (2, 0, 0).
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

glm::quat Transform::Rotation() const {
  CleanWorld();
  return worldRotation_;
}

void Transform::SetRotation(const glm::quat& q) {
  // World rotation is parent * local, so the parent's inverse has to stand on the left.
  SetLocalRotation(parent_ ? glm::inverse(parent_->Rotation()) * q : q);
}

glm::vec3 Transform::EulerAngles() const { return EulerFromQuat(Rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }

glm::vec3 Transform::LossyScale() const {
  CleanWorld();
  return lossyScale_;
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  SetPosition(p);
  SetRotation(q);
}

glm::vec3 Transform::Forward() const { return Rotation() * kForward; }
glm::vec3 Transform::Right() const { return Rotation() * kRight; }
glm::vec3 Transform::Up() const { return Rotation() * kUp; }
void Transform::SetForward(const glm::vec3& direction) { SetRotation(LookRotation(direction, kUp)); }

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(WorldMatrix() * glm::vec4(local, 1.0f));
}

// Uses the rotation alone, so the length is kept whatever the scale; TransformVector applies the
// scale as well.
glm::vec3 Transform::TransformDirection(const glm::vec3& local) const { return Rotation() * local; }

glm::vec3 Transform::TransformVector(const glm::vec3& local) const {
  // The 0 as fourth component leaves out the translation.
  return glm::vec3(WorldMatrix() * glm::vec4(local, 0.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(InverseWorldMatrix() * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& world) const {
  return glm::inverse(Rotation()) * world;
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  glm::vec3 dir = target - Position();
  // A target this close gives no direction to face, so the rotation stays as it is.
  if (glm::length(dir) < 1e-6f) return;
  SetRotation(LookRotation(dir, worldUp));
}

void Transform::LookAt(const Transform& target, const glm::vec3& worldUp) {
  LookAt(target.Position(), worldUp);
}

void Transform::Rotate(const glm::vec3& eulerDegrees, Space relativeTo) {
  glm::quat delta = QuatFromEuler(eulerDegrees);
  if (relativeTo == Space::Self) {
    // Multiplying on the right turns about the object's own axes; on the left, as in the other
    // branch, about the world's.
    SetLocalRotation(localRotation_ * delta);
  } else {
    SetRotation(delta * Rotation());
  }
}

void Transform::Rotate(const glm::vec3& axis, float degrees, Space relativeTo) {
  glm::quat delta = AngleAxis(degrees, axis);
  if (relativeTo == Space::Self) {
    SetLocalRotation(localRotation_ * delta);
  } else {
    SetRotation(delta * Rotation());
  }
}

void Transform::RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
  glm::quat delta = AngleAxis(degrees, axis);
  // Turns the offset from the point: for an object at (3, 0, 0) and a point at (1, 0, 0), a half
  // turn about y takes the offset (2, 0, 0) to (-2, 0, 0), so the object lands at (-1, 0, 0).
  SetPosition(point + delta * (Position() - point));
  SetRotation(delta * Rotation());
}

void Transform::Translate(const glm::vec3& offset, Space relativeTo) {
  // In Self space the offset is turned but not scaled, so one unit moves a scaled object one world
  // unit.
  glm::vec3 world = relativeTo == Space::Self ? TransformDirection(offset) : offset;
  SetPosition(Position() + world);
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  // Reported while the link still exists, since the old parent can't be reached through parent_
  // afterwards.
  parent_->owner_->NoteLayoutChange(true);
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
  // The local values stay, so the world pose now means something else; SetParent restores it when
  // asked to.
  MarkWorldDirty();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // IsChildOf counts the transform itself, so this also refuses an object as its own parent. A
  // loop would keep walks up the tree, such as Root, from ending.
  if (parent && parent->IsChildOf(*this)) {
    LogWarning("transform: cannot parent \"" + owner_->name() + "\" under its own child");
    return;
  }
  // Read before detaching, because these values depend on the old parent.
  glm::vec3 pos = Position();
  glm::quat rot = Rotation();
  glm::vec3 scale = LossyScale();
  DetachFromParent();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (parent_) parent_->owner_->NoteLayoutChange(true);
  owner_->NoteLayoutChange(true);
  if (worldPositionStays) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(pos) : pos;
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * rot) : rot;
    glm::vec3 ps = parent_ ? parent_->LossyScale() : glm::vec3(1.0f);
    // World scale 6 under a parent scale of 2 is stored as 3. An axis where the parent's scale is
    // 0 can't be divided and takes the world scale unchanged.
    localScale_ = glm::vec3(ps.x != 0 ? scale.x / ps.x : scale.x, ps.y != 0 ? scale.y / ps.y : scale.y,
                            ps.z != 0 ? scale.z / ps.z : scale.z);
  }
  Touch();
  // Comes last, so whatever reacts to it finds the links and the pose complete.
  owner_->OnParentChanged();
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* child : current->children_) {
      // The first child of that name wins and the search never backs up, so a path that exists
      // only under a later namesake gives nullptr.
      if (child->owner_->name() == name) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  // An empty path gives nullptr, not this transform; a trailing slash is harmless, as "a/" finds
  // "a".
  return current == this ? nullptr : const_cast<Transform*>(current);
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &other) return true;
  }
  return false;
}

int Transform::SiblingIndex() const {
  // A root answers 0 however many other roots the scene has.
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

}  // namespace marksman::platform
