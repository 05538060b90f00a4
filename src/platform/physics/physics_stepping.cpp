// The physics world's stepping: poses taken from the transforms, the Bullet
// step, dynamic bodies' poses written back, and the trigger contacts found
// in the step reported as enter, stay and exit.
#include "platform/physics/physics_world.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world_detail.h"

namespace marksman::platform {

using namespace physics_detail;

// ---------------------------------------------------------------- stepping

void PhysicsWorld::SyncCollider(Collider& c) {
  Transform& t = c.transform();
  const std::uint64_t stamp = PoseStamp(t);
  if (stamp == c.poseStamp_) return;
  glm::vec3 p = t.TransformPoint(c.center_);
  glm::quat q = t.Rotation();
  if (!Finite(p) || !Finite(q)) {
    WarnBad(kBadPose,
            "collider on \"" + c.gameObject().name() + "\" moved to a position that is not a number; it stays put");
    // The stamp is taken even for a bad pose, so the warning comes once per change and not on each
    // sync.
    c.poseStamp_ = stamp;
    return;
  }
  c.poseStamp_ = stamp;
  btCollisionObject& o = *c.object_;
  // Kept ray answers near where the collider was, or is now, may be stale.
  glm::vec3 lo{0.0f}, hi{0.0f};
  // The old bounds must be read before the object moves. With no rays kept, the lookup is skipped.
  const bool hadBounds = validCachedRays_ && BulletBounds(o, lo, hi);
  // Without bounds there is no telling which rays were near, so all of them go.
  if (validCachedRays_ && !hadBounds) ForgetCachedRays();
  const glm::vec3 scale = AbsScale(t);
  if (scale != c.shapeScale_) {
    ForgetCachedRays();
    c.shapeScale_ = scale;
    ColliderShape fresh = c.MakeShape(scale, false);
    // The object is switched to the new shape before the move below frees the old one it pointed
    // to.
    o.setCollisionShape(fresh.shape.get());
    c.shape_ = std::move(fresh);
    if (o.getBroadphaseHandle()) {
      world_->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(o.getBroadphaseHandle(),
                                                                               dispatcher_.get());
    }
  }
  o.setWorldTransform(ToBt(p, q));
  // Casts made before the next step search by these bounds, so they have to follow the move at
  // once.
  world_->updateSingleAabb(&o);
  if (!validCachedRays_) return;
  if (hadBounds) ForgetCachedRaysNear(lo, hi);
  if (BulletBounds(o, lo, hi)) {
    ForgetCachedRaysNear(lo, hi);
  } else {
    ForgetCachedRays();
  }
}

void PhysicsWorld::SyncBody(RigidBody& body) {
  Transform& t = body.transform();
  const std::uint64_t stamp = PoseStamp(t);
  if (stamp == body.poseStamp_) return;
  glm::vec3 p = t.Position();
  glm::quat q = t.Rotation();
  body.poseStamp_ = stamp;
  ForgetCachedRays();
  if (!Finite(p) || !Finite(q)) {
    WarnBad(kBadPose,
            "body on \"" + body.gameObject().name() + "\" moved to a position that is not a number; it stays put");
    return;
  }
  // A new scale needs new shapes. RebuildBody also sets the pose, so nothing is left to do here.
  if (AbsScale(t) != body.shapeScale_) {
    RebuildBody(body);
    return;
  }
  btRigidBody& rb = *body.body_;
  rb.setWorldTransform(ToBt(p, q));
  // A kinematic body keeps its old interpolation pose on purpose: Bullet derives its velocity from
  // the difference, which lets it push what it meets.
  if (!body.isKinematic_) {
    // A teleport: no made-up velocity from the jump.
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    rb.activate(true);
  }
  world_->updateSingleAabb(&rb);
}

void PhysicsWorld::SyncTransforms() {
  // Most objects have not moved since the last sync; that test stays in the loop.
  for (Collider* c : standalone_) {
    if (PoseStamp(c->transform()) != c->poseStamp_) SyncCollider(*c);
  }
  for (RigidBody* b : bodies_) {
    if (PoseStamp(b->transform()) != b->poseStamp_) SyncBody(*b);
  }
}

void PhysicsWorld::WriteBack() {
  for (RigidBody* b : bodies_) {
    // Kinematic bodies follow their transform, not the other way round, and sleeping ones are left
    // alone.
    if (b->isKinematic_ || !b->body_->isActive()) continue;
    const btTransform& w = b->body_->getWorldTransform();
    glm::vec3 p = ToGlm(w.getOrigin());
    glm::quat q = ToGlm(w.getRotation());
    if (!Finite(p) || !Finite(q)) continue;
    Transform& t = b->transform();
    t.SetPositionAndRotation(p, q);
    // Stamped after the write, or the next sync would take the body's own motion for a teleport
    // and wake it.
    b->poseStamp_ = PoseStamp(t);
  }
}

// The order matters: Bullet must see the moved transforms before it steps, and trigger hooks run
// last so that they read the new poses.
void PhysicsWorld::PhysicsStep(float step) {
  SyncTransforms();
  // With 0 as the sub-step limit Bullet makes exactly one step of the given length and carries no
  // time over.
  world_->stepSimulation(step, 0, step);
  // A dynamic body may have moved in the step, even one that fell asleep in it.
  for (const RigidBody* b : bodies_) {
    if (b->isKinematic_) continue;
    ForgetCachedRays();
    break;
  }
  WriteBack();
  CollectTriggers();
  DispatchTriggers();
}

// ---------------------------------------------------------------- triggers

void PhysicsWorld::CollectTriggers() {
  triggerScratch_.clear();
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    if (!((a->getCollisionFlags() | b->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE)) continue;
    int touching = -1;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      // A manifold can outlive the contact, with its points apart. One point at or below zero is
      // enough to count as touching.
      if (m->getContactPoint(j).getDistance() <= 0.0f) {
        touching = j;
        break;
      }
    }
    if (touching < 0) continue;
    const btManifoldPoint& pt = m->getContactPoint(touching);
    Collider* ca = ColliderOfBullet(*a, pt.m_index0);
    Collider* cb = ColliderOfBullet(*b, pt.m_index1);
    if (!ca || !cb || &ca->gameObject() == &cb->gameObject()) continue;
    if (!ca->isTrigger_ && !cb->isTrigger_) continue;
    // Lower serial first, so the same two colliders give the same pair whichever side Bullet names
    // first. Several manifolds of one pair then collapse in the unique below.
    if (ca->serial_ > cb->serial_) std::swap(ca, cb);
    triggerScratch_.push_back({ca, cb, ca->serial_, cb->serial_});
  }
  std::sort(triggerScratch_.begin(), triggerScratch_.end());
  triggerScratch_.erase(std::unique(triggerScratch_.begin(), triggerScratch_.end()), triggerScratch_.end());
}

void PhysicsWorld::DispatchTriggers() {
  pending_.clear();
  // Both lists are sorted by the colliders' serials: walk them side by side.
  std::size_t i = 0, j = 0;
  // With 1-2 and 1-3 from the last step and 1-3 and 2-4 now, this gives Exit for 1-2, Stay for 1-3
  // and Enter for 2-4.
  while (i < triggerPairs_.size() || j < triggerScratch_.size()) {
    if (j == triggerScratch_.size() || (i < triggerPairs_.size() && triggerPairs_[i] < triggerScratch_[j])) {
      pending_.push_back({triggerPairs_[i].a, triggerPairs_[i].b, TriggerEvent::Exit});
      ++i;
    } else if (i == triggerPairs_.size() || triggerScratch_[j] < triggerPairs_[i]) {
      pending_.push_back({triggerScratch_[j].a, triggerScratch_[j].b, TriggerEvent::Enter});
      ++j;
    } else {
      pending_.push_back({triggerScratch_[j].a, triggerScratch_[j].b, TriggerEvent::Stay});
      ++i;
      ++j;
    }
  }
  // Done before the hooks run: a collider disabled in a hook is then erased from the list the next
  // step compares against, while the loop below reads only pending_.
  triggerPairs_.swap(triggerScratch_);
  for (std::size_t k = 0; k < pending_.size(); ++k) {
    // Hooks may disable or destroy either side; each call re-checks both.
    const PendingTrigger& e = pending_[k];
    Deliver(e.a, e.b, e.event);
    Deliver(e.b, e.a, e.event);
  }
  pending_.clear();
}

void PhysicsWorld::Deliver(const Ref<Collider>& self, const Ref<Collider>& other, TriggerEvent event) {
  // A collider that an earlier hook disabled or destroyed gets no further events, and neither does
  // its partner for this pair.
  if (!self.alive() || !other.alive() || self->world_ != this || other->world_ != this) return;
  deliverScratch_.clear();
  // Hooks may add or remove components, so the loop runs over a copy of references that can tell
  // when their target is gone.
  for (const auto& component : self->gameObject().components()) deliverScratch_.emplace_back(component.get());
  for (const Ref<Component>& target : deliverScratch_) {
    // Checked again before each component, because the previous hook may have ended either
    // collider.
    if (!self.alive() || !other.alive() || other->world_ != this) return;
    Component* c = target.get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    switch (event) {
      case TriggerEvent::Enter: c->OnTriggerEnter(*other); break;
      case TriggerEvent::Stay: c->OnTriggerStay(*other); break;
      case TriggerEvent::Exit: c->OnTriggerExit(*other); break;
    }
  }
}

}  // namespace marksman::platform
