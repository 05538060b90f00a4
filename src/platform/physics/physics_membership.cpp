// The physics world's membership: colliders and bodies joining and leaving
// the Bullet world as they are enabled, disabled or changed, and a body's
// compound shape rebuilt from the colliders of its object.
#include "platform/physics/physics_world.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world_detail.h"

namespace marksman::platform {

using namespace physics_detail;

// ---------------------------------------------------------------- membership

void PhysicsWorld::ColliderEnabled(Collider& collider) {
  ForgetCachedRays();  // what a ray can hit changes
  // A collider that already belongs to a world is left alone, so a second call neither takes a new
  // serial nor adds a second object.
  if (collider.world_) return;
  collider.world_ = this;
  // Serials only grow. A collider that leaves and joins again gets a higher one and sorts behind
  // those that stayed.
  collider.serial_ = nextSerial_++;
  // Must follow the setting of world_: the refresh skips colliders whose world_ is not this world.
  RefreshObjectColliders(collider.gameObject());
}

void PhysicsWorld::ColliderDisabled(Collider& collider) {
  ForgetCachedRays();  // what a ray can hit changes
  if (collider.world_ != this) return;
  // Kept in a local because DetachFromBody clears collider.body_, and the body still has to be
  // rebuilt at the end.
  RigidBody* body = collider.body_;
  if (body) {
    DetachFromBody(collider);
  } else {
    RemoveStandalone(collider);
  }
  // Pairs dropped here get no Exit from the next dispatch, and an ignored pair has to be set again
  // after the collider rejoins.
  ForgetCollider(collider);
  collider.world_ = nullptr;
  if (body) RebuildBody(*body);
}

void PhysicsWorld::ColliderChanged(Collider& collider) {
  ForgetCachedRays();  // what a ray can hit changes
  if (collider.world_ != this) return;
  RigidBody* body = collider.body_;
  if (body) {
    DetachFromBody(collider);
  } else {
    RemoveStandalone(collider);
  }
  collider.shapeScale_ = glm::vec3(0.0f);  // forces a fresh shape
  RefreshObjectColliders(collider.gameObject());
  // A collider that returned to the same body was already rebuilt into it by the refresh. One that
  // has just become a trigger is standalone now, so its old body is rebuilt without it.
  if (body && body != collider.body_) RebuildBody(*body);
}

void PhysicsWorld::BodyEnabled(RigidBody& body) {
  ForgetCachedRays();  // what a ray can hit changes
  if (body.world_) return;
  body.world_ = this;
  body.listIndex_ = bodies_.size();
  bodies_.push_back(&body);
  // The Bullet body outlives disabling and is made only once. It starts without shape or motion
  // state; RebuildBody gives it the shape.
  if (!body.body_) {
    btRigidBody::btRigidBodyConstructionInfo info(body.mass_, nullptr, nullptr);
    body.body_ = std::make_unique<btRigidBody>(info);
    body.body_->setUserPointer(&body);
    body.body_->setUserIndex(kOwnerBody);
  }
  body.compound_.reset();
  // The body is not in the Bullet world yet, so the refresh only attaches colliders and leaves the
  // single rebuild to the next call. That call is needed even when no collider was found, as it
  // adds the body to the world.
  RefreshObjectColliders(body.gameObject());
  RebuildBody(body);
}

void PhysicsWorld::BodyDisabled(RigidBody& body) {
  ForgetCachedRays();  // what a ray can hit changes
  if (body.world_ != this) return;
  if (body.body_ && body.body_->isInWorld()) world_->removeRigidBody(body.body_.get());
  // Cleared before the refresh below, which treats a body outside this world as absent and so
  // makes its parts standalone.
  body.world_ = nullptr;
  // The last body fills the gap: removing index 1 of 4 moves the body at 3 to 1. If this body is
  // itself the last, it is written over itself and popped.
  RigidBody* last = bodies_.back();
  bodies_[body.listIndex_] = last;
  last->listIndex_ = body.listIndex_;
  bodies_.pop_back();
  std::vector<Collider*> parts;
  parts.swap(body.colliders_);
  for (Collider* c : parts) {
    c->body_ = nullptr;
    c->childIndex_ = -1;
  }
  // What made up the body becomes static colliders of the object again.
  if (body.HasOwner()) RefreshObjectColliders(body.gameObject());
}

void PhysicsWorld::BodyChanged(RigidBody& body) {
  ForgetCachedRays();  // what a ray can hit changes
  if (body.world_ != this) return;
  RebuildBody(body);
}

// Brings each of the object's colliders that is in this world into one of two states: part of the
// object's body, or a static object of its own. Triggers stay standalone even beside a body.
// Colliders already in the right state are not touched, so repeated calls are harmless.
void PhysicsWorld::RefreshObjectColliders(GameObject& object) {
  RigidBody* body = object.GetComponent<RigidBody>();
  if (body && body->world_ != this) body = nullptr;
  bool bodyChanged = false;
  for (const auto& component : object.components()) {
    auto* c = dynamic_cast<Collider*>(component.get());
    if (!c || c->world_ != this) continue;
    const bool wantBody = body && !c->isTrigger_;
    if (wantBody && c->body_ != body) {
      // The static object goes first, or the collider would exist twice: once alone and once
      // inside the body.
      if (c->object_) RemoveStandalone(*c);
      AttachToBody(*c, *body);
      bodyChanged = true;
    } else if (!wantBody) {
      if (c->body_) {
        RigidBody* old = c->body_;
        DetachFromBody(*c);
        if (old != body) RebuildBody(*old);
        bodyChanged = true;
      }
      if (!c->object_) AddStandalone(*c);
    }
  }
  // One rebuild covers all the changes made in the loop. A body not yet in the world is left to
  // BodyEnabled.
  if (body && bodyChanged && body->body_ && body->body_->isInWorld()) RebuildBody(*body);
}

void PhysicsWorld::AddStandalone(Collider& c) {
  ForgetCachedRays();  // what a ray can hit changes
  Transform& t = c.transform();
  c.shapeScale_ = AbsScale(t);
  c.shape_ = c.MakeShape(c.shapeScale_, false);
  c.object_ = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c.object_;
  // Bullet keeps a bare pointer to the shape, so c.shape_ has to live as long as the object uses
  // it.
  o.setCollisionShape(c.shape_.shape.get());
  o.setUserPointer(&c);
  o.setUserIndex(kOwnerCollider);
  o.setFriction(c.friction_);
  o.setRestitution(c.bounciness_);
  glm::vec3 p = t.TransformPoint(c.center_);
  glm::quat q = t.Rotation();
  if (!Finite(p) || !Finite(q)) {
    WarnBad(kBadPose, "collider on \"" + c.gameObject().name() + "\" has a position that is not a number");
    p = glm::vec3(0.0f);
    q = glm::quat(1, 0, 0, 0);
  }
  o.setWorldTransform(ToBt(p, q));
  c.poseStamp_ = PoseStamp(t);
  int group = btBroadphaseProxy::StaticFilter;
  // Every group but the static one, so static colliders do not pair with each other.
  int mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.isTrigger_) {
    // Triggers pair with everything, static colliders included, and push nothing.
    group = btBroadphaseProxy::SensorTrigger;
    mask = btBroadphaseProxy::AllFilter;
    flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // Bullet skips a pair when neither side is active; a trigger that stays active still meets
    // sleeping bodies.
    o.setActivationState(DISABLE_DEACTIVATION);
  }
  o.setCollisionFlags(flags);
  world_->addCollisionObject(&o, group, mask);
  c.listIndex_ = standalone_.size();
  standalone_.push_back(&c);
}

void PhysicsWorld::RemoveStandalone(Collider& c) {
  ForgetCachedRays();  // what a ray can hit changes
  if (!c.object_) return;
  world_->removeCollisionObject(c.object_.get());
  c.object_.reset();
  // Erased in place, keeping the order colliders were added in.
  const std::size_t at = c.listIndex_;
  standalone_.erase(standalone_.begin() + static_cast<std::ptrdiff_t>(at));
  // The erase shifts later entries down: without index 1 of four, those at 2 and 3 become 1 and 2,
  // and their stored indexes must follow.
  for (std::size_t i = at; i < standalone_.size(); ++i) standalone_[i]->listIndex_ = i;
}

// Changes only the lists. The Bullet shape is stale until the caller runs RebuildBody. Sorting by
// serial fixes the child order and decides which collider comes first, whatever the order of
// attaching.
void PhysicsWorld::AttachToBody(Collider& c, RigidBody& body) {
  c.body_ = &body;
  body.colliders_.push_back(&c);
  std::sort(body.colliders_.begin(), body.colliders_.end(),
            [](const Collider* a, const Collider* b) { return a->serial_ < b->serial_; });
}

void PhysicsWorld::DetachFromBody(Collider& c) {
  RigidBody* body = c.body_;
  if (!body) return;
  std::erase(body->colliders_, &c);
  c.body_ = nullptr;
  c.childIndex_ = -1;
}

void PhysicsWorld::ForgetCollider(Collider& c) {
  std::erase_if(ignored_, [&](const IgnoredPair& p) { return p.a == &c || p.b == &c; });
  std::erase_if(triggerPairs_, [&](const TriggerPair& p) { return p.a == &c || p.b == &c; });
}

void PhysicsWorld::RebuildBody(RigidBody& body) {
  ForgetCachedRays();  // what a ray can hit changes
  if (body.world_ != this || !body.body_) return;
  btRigidBody& rb = *body.body_;
  // Bullet picks the collision group and hands out gravity when a body is added, so the body
  // leaves the world before its shape and flags change and is added again at the end.
  if (rb.isInWorld()) world_->removeRigidBody(&rb);

  Transform& t = body.transform();
  body.shapeScale_ = AbsScale(t);
  for (Collider* c : body.colliders_) {
    c->shapeScale_ = body.shapeScale_;
    c->shape_ = c->MakeShape(body.shapeScale_, !body.isKinematic_);
  }
  btCollisionShape* shape = nullptr;
  // A lone collider at the body's origin needs no offset, so its shape serves directly. Any other
  // case, no colliders included, gets a compound.
  const bool single = body.colliders_.size() == 1 && body.colliders_[0]->center_ == glm::vec3(0.0f);
  body.compound_.reset();
  if (single) {
    shape = body.colliders_[0]->shape_.shape.get();
    body.colliders_[0]->childIndex_ = 0;
  } else {
    body.compound_ = std::make_unique<btCompoundShape>(true, static_cast<int>(body.colliders_.size()));
    for (std::size_t i = 0; i < body.colliders_.size(); ++i) {
      Collider* c = body.colliders_[i];
      // Children carry only an offset: center (0, 1, 0) under scale (2, 3, 2) sits at (0, 3, 0).
      btTransform local(btQuaternion::getIdentity(), ToBt(c->center_ * body.shapeScale_));
      body.compound_->addChildShape(local, c->shape_.shape.get());
      c->childIndex_ = static_cast<int>(i);
    }
    shape = body.compound_.get();
  }
  rb.setCollisionShape(shape);

  const bool dynamic = !body.isKinematic_;
  btVector3 inertia(0, 0, 0);
  if (dynamic) {
    if (body.colliders_.empty()) {
      // With zero inertia Bullet would not let the body turn, so an empty one gets a tenth of its
      // mass per axis: mass 2 gives 0.2.
      inertia = btVector3(1, 1, 1) * (0.1f * body.mass_);
    } else {
      shape->calculateLocalInertia(body.mass_, inertia);
    }
  }
  rb.setMassProps(dynamic ? body.mass_ : 0.0f, inertia);
  // setMassProps marks a body of mass 0 as static, so this has to come after it; only the
  // kinematic flag is put back.
  int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (!dynamic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  rb.setCollisionFlags(flags);
  if (dynamic) {
    rb.forceActivationState(ACTIVE_TAG);
    rb.setDeactivationTime(0);
  } else {
    rb.forceActivationState(DISABLE_DEACTIVATION);
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  }
  int rbFlags = rb.getFlags();
  rbFlags = body.useGravity_ ? (rbFlags & ~BT_DISABLE_WORLD_GRAVITY) : (rbFlags | BT_DISABLE_WORLD_GRAVITY);
  rb.setFlags(rbFlags);
  // Bullet multiplies velocity by (1 - damping) to the power of the time, so this yields exp(-drag
  // * t). Drag 0 gives damping 0; drag 1 gives about 0.632, leaving 37% of the speed after one
  // second.
  rb.setDamping(1.0f - std::exp(-body.drag_), 1.0f - std::exp(-body.angularDrag_));
  rb.setAngularFactor(body.freezeRotation_ ? 0.0f : 1.0f);
  rb.setSleepingThresholds(0.1f, 0.1f);
  if (!body.colliders_.empty()) {
    // A Bullet body has a single friction and bounciness; the collider with the lowest serial
    // supplies them.
    rb.setFriction(body.colliders_[0]->friction_);
    rb.setRestitution(body.colliders_[0]->bounciness_);
  }
  glm::vec3 p = t.Position();
  glm::quat q = t.Rotation();
  if (!Finite(p) || !Finite(q)) {
    WarnBad(kBadPose, "body on \"" + body.gameObject().name() + "\" has a position that is not a number");
    p = glm::vec3(0.0f);
    q = glm::quat(1, 0, 0, 0);
  }
  rb.setWorldTransform(ToBt(p, q));
  rb.setInterpolationWorldTransform(rb.getWorldTransform());
  rb.updateInertiaTensor();
  body.poseStamp_ = PoseStamp(t);
  world_->addRigidBody(&rb);
  // The flag only stops the world from assigning gravity on the add; a value assigned earlier
  // would remain without this.
  if (!body.useGravity_) rb.setGravity(btVector3(0, 0, 0));
  // Cached contact algorithms were made for the old shape.
  if (rb.getBroadphaseHandle()) {
    world_->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(rb.getBroadphaseHandle(),
                                                                             dispatcher_.get());
  }
}

}  // namespace marksman::platform
