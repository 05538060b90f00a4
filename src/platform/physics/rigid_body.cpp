/*
 * Keeps a body's settings and turns velocity, force and torque requests into calls on its Bullet
 * body. Enabling hands the body to the physics world and disabling takes it out; between the two,
 * most setters store their value and let the world apply it through SettingsChanged. Settings made
 * outside the world are simply kept, while velocities and pushes are dropped when there is no
 * Bullet body or the body is kinematic. Accepted pushes also wake the body, since Bullet does not
 * move a sleeping one.
 */
#include "platform/physics/rigid_body.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world.h"

namespace marksman::platform {

namespace {

// NaN and infinity fail the first test as well as negatives, so a drag of -1 becomes 0 and an
// angular drag of -1 becomes 0.05.
float NonNegative(float v, float fallback, const char* what, const std::string& owner) {
  if (std::isfinite(v) && v >= 0.0f) return v;
  LogWarning(std::string("physics: body \"") + owner + "\": " + what + " " + std::to_string(v) +
             " must be 0 or more, using " + std::to_string(fallback));
  return fallback;
}

// Keeps NaN and infinity out of Bullet, where they would spread into the body's velocity and pose.
// Each rejected call logs.
bool FiniteInput(const glm::vec3& v, const char* what, const RigidBody& body) {
  if (Finite(v)) return true;
  LogWarning(std::string("physics: body \"") + body.gameObject().name() + "\": " + what +
             " is not a number, ignored");
  return false;
}

}  // namespace

RigidBody::RigidBody() = default;
// Copies settings only: the copy has no Bullet body, world or velocity until it is enabled itself.
RigidBody::RigidBody(const RigidBody& other)
    : Component(other),
      mass_(other.mass_),
      isKinematic_(other.isKinematic_),
      useGravity_(other.useGravity_),
      drag_(other.drag_),
      angularDrag_(other.angularDrag_),
      freezeRotation_(other.freezeRotation_) {}
RigidBody::~RigidBody() = default;

void RigidBody::OnEnable() {
  PhysicsWorld* world = Engine::Current().GetService<PhysicsWorld>();
  if (!world) {
    LogWarning("physics: body on \"" + gameObject().name() +
               "\" enabled with no physics world installed: it will not move");
    return;
  }
  world->BodyEnabled(*this);
}

void RigidBody::OnDisable() {
  // The world clears this pointer if it is destroyed first, so a late disable does nothing.
  if (world_) world_->BodyDisabled(*this);
}

void RigidBody::SettingsChanged() {
  if (world_) world_->BodyChanged(*this);
}

void RigidBody::SetMass(float kg) {
  // Zero is refused because Bullet treats a body of mass 0 as static.
  if (!std::isfinite(kg) || kg <= 0.0f) {
    LogWarning("physics: body \"" + (HasOwner() ? gameObject().name() : std::string("?")) + "\": mass " +
               std::to_string(kg) + " must be above 0, using 1");
    kg = 1.0f;
  }
  mass_ = kg;
  SettingsChanged();
}

void RigidBody::SetKinematic(bool kinematic) {
  if (isKinematic_ == kinematic) return;
  isKinematic_ = kinematic;
  SettingsChanged();
}

void RigidBody::SetUseGravity(bool use) {
  if (useGravity_ == use) return;
  useGravity_ = use;
  SettingsChanged();
}

void RigidBody::SetDrag(float drag) {
  drag_ = NonNegative(drag, 0.0f, "drag", HasOwner() ? gameObject().name() : "?");
  SettingsChanged();
}

void RigidBody::SetAngularDrag(float drag) {
  angularDrag_ = NonNegative(drag, 0.05f, "angular drag", HasOwner() ? gameObject().name() : "?");
  SettingsChanged();
}

void RigidBody::SetFreezeRotation(bool freeze) {
  freezeRotation_ = freeze;
  if (body_) {
    body_->setAngularFactor(freeze ? 0.0f : 1.0f);
    // The factor only scales later changes, so spin the body already has must be cleared here.
    if (freeze) body_->setAngularVelocity(btVector3(0, 0, 0));
  }
}

glm::vec3 RigidBody::velocity() const { return body_ ? ToGlm(body_->getLinearVelocity()) : glm::vec3(0.0f); }

void RigidBody::SetVelocity(const glm::vec3& velocity) {
  if (!body_ || isKinematic_ || !FiniteInput(velocity, "velocity", *this)) return;
  body_->setLinearVelocity(ToBt(velocity));
  body_->activate(true);
}

glm::vec3 RigidBody::angularVelocity() const {
  return body_ ? ToGlm(body_->getAngularVelocity()) : glm::vec3(0.0f);
}

void RigidBody::SetAngularVelocity(const glm::vec3& velocity) {
  if (!body_ || isKinematic_ || !FiniteInput(velocity, "angular velocity", *this)) return;
  // This call overwrites the spin directly, so the factor is applied by hand; a frozen body gets
  // 0.
  body_->setAngularVelocity(ToBt(velocity) * body_->getAngularFactor());
  body_->activate(true);
}

// Bullet divides by mass, so the modes that ignore mass multiply by it first. With mass 2, an
// Acceleration of 3 becomes a force of 6, which Bullet turns back into 3.
glm::vec3 RigidBody::ScaledForMode(const glm::vec3& value, ForceMode mode, bool& impulse) const {
  switch (mode) {
    case ForceMode::Force: impulse = false; return value;
    case ForceMode::Acceleration: impulse = false; return value * mass_;
    case ForceMode::Impulse: impulse = true; return value;
    case ForceMode::VelocityChange: impulse = true; return value * mass_;
  }
  impulse = false;
  return value;
}

void RigidBody::AddForce(const glm::vec3& force, ForceMode mode) {
  if (!body_ || isKinematic_ || !FiniteInput(force, "force", *this)) return;
  bool impulse = false;
  btVector3 f = ToBt(ScaledForMode(force, mode, impulse));
  if (impulse) {
    body_->applyCentralImpulse(f);
  } else {
    body_->applyCentralForce(f);
  }
  body_->activate(true);
}

void RigidBody::AddRelativeForce(const glm::vec3& force, ForceMode mode) {
  AddForce(transform().TransformDirection(force), mode);
}

void RigidBody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& position, ForceMode mode) {
  if (!body_ || isKinematic_ || !FiniteInput(force, "force", *this) || !FiniteInput(position, "position", *this))
    return;
  bool impulse = false;
  btVector3 f = ToBt(ScaledForMode(force, mode, impulse));
  // Bullet wants the offset from the centre of mass in world axes: centre (1, 0, 0) and position
  // (1, 2, 0) give (0, 2, 0).
  btVector3 rel = ToBt(position) - body_->getCenterOfMassPosition();
  if (impulse) {
    body_->applyImpulse(f, rel);
  } else {
    body_->applyForce(f, rel);
  }
  body_->activate(true);
}

void RigidBody::AddTorque(const glm::vec3& torque, ForceMode mode) {
  if (!body_ || isKinematic_ || !FiniteInput(torque, "torque", *this)) return;
  btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: body_->applyTorque(t); break;
    case ForceMode::Impulse: body_->applyTorqueImpulse(t); break;
    case ForceMode::Acceleration: {
      // Mass ignored: turn the wanted angular acceleration into a torque through the inertia.
      btMatrix3x3 inertia = body_->getInvInertiaTensorWorld().inverse();
      body_->applyTorque(inertia * t);
      break;
    }
    case ForceMode::VelocityChange:
      // Bullet's torque calls apply the angular factor themselves; this direct write must do so to
      // respect frozen rotation.
      body_->setAngularVelocity(body_->getAngularVelocity() + t * body_->getAngularFactor());
      break;
  }
  body_->activate(true);
}

void RigidBody::AddRelativeTorque(const glm::vec3& torque, ForceMode mode) {
  AddTorque(transform().TransformDirection(torque), mode);
}

// A body that is merely about to fall asleep still counts as awake, and one without a Bullet body
// is never asleep.
bool RigidBody::IsSleeping() const { return body_ && body_->getActivationState() == ISLAND_SLEEPING; }

void RigidBody::WakeUp() {
  if (body_ && !isKinematic_) body_->activate(true);
}

}  // namespace marksman::platform
