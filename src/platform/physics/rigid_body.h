// A rigid body: gives the colliders of its own object mass and motion.
//
// Dynamic bodies are moved by the physics steps (gravity, contacts, forces)
// and write their pose back to their transform after each step. Kinematic
// bodies follow their transform like static colliders do, but push dynamic
// bodies out of their way. Setting a dynamic body's transform teleports it.
//
// The body's centre of mass is its object's origin. Colliders on child objects
// are not part of the body: they stay static colliders of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/physics/physics_types.h"

class btCollisionObject;
class btCompoundShape;
class btRigidBody;

namespace marksman::platform {

class PhysicsWorld;

class RigidBody : public Component {
 public:
  RigidBody();
  /// Copies the settings, never the motion or the physics state.
  RigidBody(const RigidBody& other);
  ~RigidBody() override;

  /// Kilograms, > 0 (usually 0.1 .. 100).
  float mass() const { return mass_; }
  void SetMass(float kg);
  bool isKinematic() const { return isKinematic_; }
  void SetKinematic(bool kinematic);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  /// Linear drag per second, >= 0: the speed falls by about this fraction each second.
  float drag() const { return drag_; }
  void SetDrag(float drag);
  /// Angular drag per second, >= 0 (usually 0.05).
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  /// Forbids any turning (a character's capsule).
  bool freezeRotation() const { return freezeRotation_; }
  void SetFreezeRotation(bool freeze);

  /// Metres per second in world space.
  glm::vec3 velocity() const;
  void SetVelocity(const glm::vec3& velocity);
  /// Radians per second about world axes.
  glm::vec3 angularVelocity() const;
  void SetAngularVelocity(const glm::vec3& velocity);

  /// Pushes the body at its centre of mass, world axes. No effect on kinematic
  /// bodies or while the body is not in the world.
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  /// As AddForce, with `force` read in the object's local axes.
  void AddRelativeForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  /// Pushes at a world point, which also turns the body.
  void AddForceAtPosition(const glm::vec3& force, const glm::vec3& position, ForceMode mode = ForceMode::Force);
  /// Turns the body about world axes.
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  /// Turns the body about its own local axes (x right, y up, z forward).
  void AddRelativeTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

  bool IsSleeping() const;
  void WakeUp();
  /// In the physics world now (enabled on an active object, with a world installed).
  bool inWorld() const { return world_ != nullptr; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  friend Collider* ColliderOfBullet(const btCollisionObject& object, int childIndex);
  void SettingsChanged();
  glm::vec3 ScaledForMode(const glm::vec3& value, ForceMode mode, bool& impulse) const;

  float mass_ = 1.0f;
  bool isKinematic_ = false;
  bool useGravity_ = true;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool freezeRotation_ = false;

  // Physics state, never copied.
  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<btRigidBody> body_;
  std::unique_ptr<btCompoundShape> compound_;
  std::vector<Collider*> colliders_;  // the non-trigger colliders making up the shape
  glm::vec3 shapeScale_{0.0f};
  std::uint64_t poseStamp_ = 0;
  std::size_t listIndex_ = 0;
};

}  // namespace marksman::platform
