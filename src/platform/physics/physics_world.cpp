#include "platform/physics/physics_world.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/physics/bullet_convert.h"

namespace marksman::platform {

// Lets the world veto contacts between pairs of objects set to ignore each other.
class FilteringDispatcher final : public btCollisionDispatcher {
 public:
  FilteringDispatcher(btCollisionConfiguration* configuration, const PhysicsWorld& world)
      : btCollisionDispatcher(configuration), world_(world) {}
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (!btCollisionDispatcher::needsCollision(a, b)) return false;
    return world_.BulletPairAllowed(*a, *b);
  }

 private:
  const PhysicsWorld& world_;
};

namespace {

// Bad query arguments, each logged on its 1st, 10th, 100th... occurrence so a
// broken caller running every frame does not flood the log.
enum BadInput : int { kBadOrigin, kBadDirection, kBadDistance, kBadRadius, kZeroLine, kBadPose, kBadInputKinds };

std::uint64_t PoseStamp(const Transform& t) {
  // Versions of the whole parent chain and the chain itself: a parent's move or a
  // re-parenting changes it even though the child's own version stays.
  std::uint64_t h = 1469598103934665603ull;
  for (const Transform* p = &t; p; p = p->Parent()) {
    h = (h ^ p->Version()) * 1099511628211ull;
    h = (h ^ static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))) * 1099511628211ull;
  }
  return h;
}

glm::vec3 AbsScale(const Transform& t) { return glm::abs(t.LossyScale()); }

std::string Vec(const glm::vec3& v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
  return buf;
}

struct QueryFilter {
  LayerMask mask = kAllLayers;
  TriggerQuery triggers = TriggerQuery::Collide;
  bool Accept(const btCollisionObject& object) const {
    if (triggers == TriggerQuery::Ignore && (object.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
      return false;
    const GameObject* owner = OwnerOfBullet(object);
    return owner && MaskHasLayer(mask, owner->layer());
  }
};

glm::vec3 SafeNormal(const btVector3& n) {
  const float len = n.length();
  return len > 1e-6f ? ToGlm(n) / len : glm::vec3(0.0f, 1.0f, 0.0f);
}

int ChildIndexOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

struct ClosestRay final : btCollisionWorld::RayResultCallback {
  QueryFilter filter;
  int child = -1;
  btVector3 normal{0, 0, 0};
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Accept(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    child = ChildIndexOf(r.m_localShapeInfo);
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

struct AllRays final : btCollisionWorld::RayResultCallback {
  QueryFilter filter;
  std::vector<RaycastHit>* hits = nullptr;
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f};
  float length = 0.0f;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Accept(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    m_collisionObject = r.m_collisionObject;
    Collider* collider = ColliderOfBullet(*r.m_collisionObject, ChildIndexOf(r.m_localShapeInfo));
    if (!collider) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit hit;
    hit.collider = collider;
    hit.distance = r.m_hitFraction * length;
    hit.point = origin + direction * hit.distance;
    hit.normal = SafeNormal(n);
    // A mesh reports every triangle the ray crosses: keep one hit per collider, the nearest.
    for (RaycastHit& h : *hits) {
      if (h.collider != collider) continue;
      if (hit.distance < h.distance) h = hit;
      return m_closestHitFraction;
    }
    hits->push_back(hit);
    return m_closestHitFraction;
  }
};

struct ClosestSweep final : btCollisionWorld::ConvexResultCallback {
  QueryFilter filter;
  const btCollisionObject* object = nullptr;
  int child = -1;
  btVector3 normal{0, 0, 0};
  btVector3 point{0, 0, 0};
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Accept(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    // A ball that starts inside a collider does not report it.
    if (r.m_hitFraction <= 0.0f) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    object = r.m_hitCollisionObject;
    child = ChildIndexOf(r.m_localShapeInfo);
    normal = normalInWorldSpace ? r.m_hitNormalLocal : object->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    point = r.m_hitPointLocal;
    return r.m_hitFraction;
  }
};

struct Overlaps final : btCollisionWorld::ContactResultCallback {
  QueryFilter filter;
  const btCollisionObject* probe = nullptr;
  std::vector<Collider*>* out = nullptr;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return object != probe && filter.Accept(*object);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int indexA,
                           const btCollisionObjectWrapper* b, int, int indexB) override {
    if (cp.getDistance() > 0.0f) return 0;
    const bool aIsProbe = a->getCollisionObject() == probe;
    const btCollisionObject* other = aIsProbe ? b->getCollisionObject() : a->getCollisionObject();
    Collider* collider = ColliderOfBullet(*other, aIsProbe ? indexB : indexA);
    if (collider && std::find(out->begin(), out->end(), collider) == out->end()) out->push_back(collider);
    return 0;
  }
};

}  // namespace

Collider* ColliderOfBullet(const btCollisionObject& object, int childIndex) {
  switch (object.getUserIndex()) {
    case kOwnerCollider: return static_cast<Collider*>(object.getUserPointer());
    case kOwnerBody: {
      auto* body = static_cast<RigidBody*>(object.getUserPointer());
      const auto& list = body->colliders_;
      if (list.empty()) return nullptr;
      if (list.size() > 1 && childIndex >= 0 && childIndex < static_cast<int>(list.size())) return list[childIndex];
      return list.front();
    }
    default: return nullptr;
  }
}

GameObject* OwnerOfBullet(const btCollisionObject& object) {
  switch (object.getUserIndex()) {
    case kOwnerCollider: return &static_cast<Collider*>(object.getUserPointer())->gameObject();
    case kOwnerBody: return &static_cast<RigidBody*>(object.getUserPointer())->gameObject();
    default: return nullptr;
  }
}

void PhysicsWorld::WarnBad(int kind, const std::string& message) const {
  std::uint64_t n = ++badInputCounts_[static_cast<std::size_t>(kind)];
  bool power = false;
  for (std::uint64_t p = 1; p <= n; p *= 10) power |= (p == n);
  if (!power) return;
  LogWarning("physics: " + message + (n > 1 ? " (seen " + std::to_string(n) + " times)" : std::string()));
}

// ---------------------------------------------------------------- set-up

PhysicsWorld::PhysicsWorld(PhysicsSettings settings) : settings_(settings) {
  configuration_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<FilteringDispatcher>(configuration_.get(), *this);
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                     configuration_.get());
  world_->setGravity(ToBt(settings_.gravity));
  // Static colliders are moved only by SyncTransforms, which updates their bounds itself.
  world_->setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  // Colliders and bodies still registered (a world torn down before its scenes) let go of it.
  for (Collider* c : standalone_) {
    if (c->object_) world_->removeCollisionObject(c->object_.get());
    c->world_ = nullptr;
  }
  for (RigidBody* b : bodies_) {
    if (b->body_) world_->removeRigidBody(b->body_.get());
    for (Collider* c : b->colliders_) c->world_ = nullptr;
    b->world_ = nullptr;
  }
}

void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
  if (!Finite(gravity)) {
    LogWarning("physics: gravity " + Vec(gravity) + " is not a number, ignored");
    return;
  }
  settings_.gravity = gravity;
  world_->setGravity(ToBt(gravity));
  for (RigidBody* b : bodies_) {
    if (b->body_ && b->useGravity_) {
      b->body_->setGravity(ToBt(gravity));
      b->body_->activate(true);
    }
  }
}

PhysicsWorld& InstallPhysics(Engine& engine, PhysicsSettings settings) {
  if (PhysicsWorld* existing = engine.GetService<PhysicsWorld>()) return *existing;
  return engine.AddService(std::make_unique<PhysicsWorld>(settings));
}

int PhysicsWorld::colliderCount() const {
  int n = static_cast<int>(standalone_.size());
  for (const RigidBody* b : bodies_) n += static_cast<int>(b->colliders_.size());
  return n;
}

// ---------------------------------------------------------------- membership

void PhysicsWorld::ColliderEnabled(Collider& collider) {
  if (collider.world_) return;
  collider.world_ = this;
  collider.serial_ = nextSerial_++;
  RefreshObjectColliders(collider.gameObject());
}

void PhysicsWorld::ColliderDisabled(Collider& collider) {
  if (collider.world_ != this) return;
  RigidBody* body = collider.body_;
  if (body) {
    DetachFromBody(collider);
  } else {
    RemoveStandalone(collider);
  }
  ForgetCollider(collider);
  collider.world_ = nullptr;
  if (body) RebuildBody(*body);
}

void PhysicsWorld::ColliderChanged(Collider& collider) {
  if (collider.world_ != this) return;
  RigidBody* body = collider.body_;
  if (body) {
    DetachFromBody(collider);
  } else {
    RemoveStandalone(collider);
  }
  collider.shapeScale_ = glm::vec3(0.0f);  // forces a fresh shape
  RefreshObjectColliders(collider.gameObject());
  if (body && body != collider.body_) RebuildBody(*body);
}

void PhysicsWorld::BodyEnabled(RigidBody& body) {
  if (body.world_) return;
  body.world_ = this;
  body.listIndex_ = bodies_.size();
  bodies_.push_back(&body);
  if (!body.body_) {
    btRigidBody::btRigidBodyConstructionInfo info(body.mass_, nullptr, nullptr);
    body.body_ = std::make_unique<btRigidBody>(info);
    body.body_->setUserPointer(&body);
    body.body_->setUserIndex(kOwnerBody);
  }
  body.compound_.reset();
  RefreshObjectColliders(body.gameObject());
  RebuildBody(body);
}

void PhysicsWorld::BodyDisabled(RigidBody& body) {
  if (body.world_ != this) return;
  if (body.body_ && body.body_->isInWorld()) world_->removeRigidBody(body.body_.get());
  body.world_ = nullptr;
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
  if (body.world_ != this) return;
  RebuildBody(body);
}

void PhysicsWorld::RefreshObjectColliders(GameObject& object) {
  RigidBody* body = object.GetComponent<RigidBody>();
  if (body && body->world_ != this) body = nullptr;
  bool bodyChanged = false;
  for (const auto& component : object.components()) {
    auto* c = dynamic_cast<Collider*>(component.get());
    if (!c || c->world_ != this) continue;
    const bool wantBody = body && !c->isTrigger_;
    if (wantBody && c->body_ != body) {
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
  if (body && bodyChanged && body->body_ && body->body_->isInWorld()) RebuildBody(*body);
}

void PhysicsWorld::AddStandalone(Collider& c) {
  Transform& t = c.transform();
  c.shapeScale_ = AbsScale(t);
  c.shape_ = c.MakeShape(c.shapeScale_, false);
  c.object_ = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c.object_;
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
  int mask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.isTrigger_) {
    // Triggers pair with everything, static colliders included, and push nothing.
    group = btBroadphaseProxy::SensorTrigger;
    mask = btBroadphaseProxy::AllFilter;
    flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setActivationState(DISABLE_DEACTIVATION);
  }
  o.setCollisionFlags(flags);
  world_->addCollisionObject(&o, group, mask);
  c.listIndex_ = standalone_.size();
  standalone_.push_back(&c);
}

void PhysicsWorld::RemoveStandalone(Collider& c) {
  if (!c.object_) return;
  world_->removeCollisionObject(c.object_.get());
  c.object_.reset();
  // Erased in place, keeping the order colliders were added in.
  const std::size_t at = c.listIndex_;
  standalone_.erase(standalone_.begin() + static_cast<std::ptrdiff_t>(at));
  for (std::size_t i = at; i < standalone_.size(); ++i) standalone_[i]->listIndex_ = i;
}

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
  if (body.world_ != this || !body.body_) return;
  btRigidBody& rb = *body.body_;
  if (rb.isInWorld()) world_->removeRigidBody(&rb);

  Transform& t = body.transform();
  body.shapeScale_ = AbsScale(t);
  for (Collider* c : body.colliders_) {
    c->shapeScale_ = body.shapeScale_;
    c->shape_ = c->MakeShape(body.shapeScale_, !body.isKinematic_);
  }
  btCollisionShape* shape = nullptr;
  const bool single = body.colliders_.size() == 1 && body.colliders_[0]->center_ == glm::vec3(0.0f);
  body.compound_.reset();
  if (single) {
    shape = body.colliders_[0]->shape_.shape.get();
    body.colliders_[0]->childIndex_ = 0;
  } else {
    body.compound_ = std::make_unique<btCompoundShape>(true, static_cast<int>(body.colliders_.size()));
    for (std::size_t i = 0; i < body.colliders_.size(); ++i) {
      Collider* c = body.colliders_[i];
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
      inertia = btVector3(1, 1, 1) * (0.1f * body.mass_);
    } else {
      shape->calculateLocalInertia(body.mass_, inertia);
    }
  }
  rb.setMassProps(dynamic ? body.mass_ : 0.0f, inertia);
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
  rb.setDamping(1.0f - std::exp(-body.drag_), 1.0f - std::exp(-body.angularDrag_));
  rb.setAngularFactor(body.freezeRotation_ ? 0.0f : 1.0f);
  rb.setSleepingThresholds(0.1f, 0.1f);
  if (!body.colliders_.empty()) {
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
  if (!body.useGravity_) rb.setGravity(btVector3(0, 0, 0));
  // Cached contact algorithms were made for the old shape.
  if (rb.getBroadphaseHandle()) {
    world_->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(rb.getBroadphaseHandle(),
                                                                             dispatcher_.get());
  }
}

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
    c.poseStamp_ = stamp;
    return;
  }
  c.poseStamp_ = stamp;
  btCollisionObject& o = *c.object_;
  const glm::vec3 scale = AbsScale(t);
  if (scale != c.shapeScale_) {
    c.shapeScale_ = scale;
    ColliderShape fresh = c.MakeShape(scale, false);
    o.setCollisionShape(fresh.shape.get());
    c.shape_ = std::move(fresh);
    if (o.getBroadphaseHandle()) {
      world_->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(o.getBroadphaseHandle(),
                                                                               dispatcher_.get());
    }
  }
  o.setWorldTransform(ToBt(p, q));
  world_->updateSingleAabb(&o);
}

void PhysicsWorld::SyncBody(RigidBody& body) {
  Transform& t = body.transform();
  const std::uint64_t stamp = PoseStamp(t);
  if (stamp == body.poseStamp_) return;
  glm::vec3 p = t.Position();
  glm::quat q = t.Rotation();
  body.poseStamp_ = stamp;
  if (!Finite(p) || !Finite(q)) {
    WarnBad(kBadPose,
            "body on \"" + body.gameObject().name() + "\" moved to a position that is not a number; it stays put");
    return;
  }
  if (AbsScale(t) != body.shapeScale_) {
    RebuildBody(body);
    return;
  }
  btRigidBody& rb = *body.body_;
  rb.setWorldTransform(ToBt(p, q));
  if (!body.isKinematic_) {
    // A teleport: no made-up velocity from the jump.
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    rb.activate(true);
  }
  world_->updateSingleAabb(&rb);
}

void PhysicsWorld::SyncTransforms() {
  for (Collider* c : standalone_) SyncCollider(*c);
  for (RigidBody* b : bodies_) SyncBody(*b);
}

void PhysicsWorld::WriteBack() {
  for (RigidBody* b : bodies_) {
    if (b->isKinematic_ || !b->body_->isActive()) continue;
    const btTransform& w = b->body_->getWorldTransform();
    glm::vec3 p = ToGlm(w.getOrigin());
    glm::quat q = ToGlm(w.getRotation());
    if (!Finite(p) || !Finite(q)) continue;
    Transform& t = b->transform();
    t.SetPositionAndRotation(p, q);
    b->poseStamp_ = PoseStamp(t);
  }
}

void PhysicsWorld::PhysicsStep(float step) {
  SyncTransforms();
  world_->stepSimulation(step, 0, step);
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
  if (!self.alive() || !other.alive() || self->world_ != this || other->world_ != this) return;
  deliverScratch_.clear();
  for (const auto& component : self->gameObject().components()) deliverScratch_.emplace_back(component.get());
  for (const Ref<Component>& target : deliverScratch_) {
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

// ---------------------------------------------------------------- ignoring

btCollisionObject* PhysicsWorld::BulletObjectOf(const Collider& c) const {
  if (c.body_) return c.body_->body_.get();
  return c.object_.get();
}

bool PhysicsWorld::BulletPairAllowed(const btCollisionObject& a, const btCollisionObject& b) const {
  for (const IgnoredPair& p : ignored_) {
    const btCollisionObject* pa = BulletObjectOf(*p.a);
    const btCollisionObject* pb = BulletObjectOf(*p.b);
    if ((pa == &a && pb == &b) || (pa == &b && pb == &a)) return false;
  }
  return true;
}

void PhysicsWorld::CleanBulletPair(btCollisionObject* a, btCollisionObject* b) {
  if (!a || !b || !a->getBroadphaseHandle() || !b->getBroadphaseHandle()) return;
  btOverlappingPairCache* cache = world_->getBroadphase()->getOverlappingPairCache();
  if (btBroadphasePair* pair = cache->findPair(a->getBroadphaseHandle(), b->getBroadphaseHandle())) {
    cache->cleanOverlappingPair(*pair, dispatcher_.get());
  }
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  if (a.world_ != this || b.world_ != this) {
    LogWarning("physics: IgnoreCollision between \"" + a.OwnerName() + "\" and \"" + b.OwnerName() +
               "\" asked while one of them is not in the physics world; nothing changed");
    return;
  }
  if (&a == &b) return;
  auto same = [&](const IgnoredPair& p) { return (p.a == &a && p.b == &b) || (p.a == &b && p.b == &a); };
  auto it = std::find_if(ignored_.begin(), ignored_.end(), same);
  // A body asleep on the other would otherwise never notice the change.
  for (btCollisionObject* o : {BulletObjectOf(a), BulletObjectOf(b)}) {
    if (o && !o->isStaticOrKinematicObject()) o->activate(true);
  }
  if (!ignore) {
    if (it != ignored_.end()) ignored_.erase(it);
    return;
  }
  if (it != ignored_.end()) return;
  ignored_.push_back({&a, &b});
  // Contacts already made between the two would otherwise keep pushing.
  CleanBulletPair(BulletObjectOf(a), BulletObjectOf(b));
  std::erase_if(triggerPairs_, [&](const TriggerPair& p) { return (p.a == &a && p.b == &b) || (p.a == &b && p.b == &a); });
}

bool PhysicsWorld::IsIgnoringCollision(const Collider& a, const Collider& b) const {
  return std::any_of(ignored_.begin(), ignored_.end(), [&](const IgnoredPair& p) {
    return (p.a == &a && p.b == &b) || (p.a == &b && p.b == &a);
  });
}

// ---------------------------------------------------------------- queries

bool PhysicsWorld::CheckRay(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                            std::string_view what) const {
  if (!Finite(origin)) {
    WarnBad(kBadOrigin, std::string(what) + " from " + Vec(origin) + ", which is not a number: no hit");
    return false;
  }
  const float len2 = glm::dot(direction, direction);
  if (!std::isfinite(len2) || len2 < 1e-12f) {
    WarnBad(kBadDirection, std::string(what) + " along " + Vec(direction) + ", which has no direction: no hit");
    return false;
  }
  if (std::isnan(maxDistance) || maxDistance <= 0.0f) {
    WarnBad(kBadDistance,
            std::string(what) + " of length " + std::to_string(maxDistance) + ", which is not above 0: no hit");
    return false;
  }
  return true;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction,
                                                float maxDistance, LayerMask mask, TriggerQuery triggers) const {
  if (!CheckRay(origin, direction, maxDistance, "ray cast")) return std::nullopt;
  const float length = std::min(maxDistance, kMaxCastDistance);
  const glm::vec3 dir = glm::normalize(direction);
  ClosestRay cb;
  cb.filter = {mask, triggers};
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + dir * length);
  world_->rayTest(from, to, cb);
  if (!cb.m_collisionObject) return std::nullopt;
  Collider* collider = ColliderOfBullet(*cb.m_collisionObject, cb.child);
  if (!collider) return std::nullopt;
  RaycastHit hit;
  hit.collider = collider;
  hit.distance = cb.m_closestHitFraction * length;
  hit.point = origin + dir * hit.distance;
  hit.normal = SafeNormal(cb.normal);
  return hit;
}

int PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<RaycastHit>& hits,
                             float maxDistance, LayerMask mask, TriggerQuery triggers) const {
  hits.clear();
  if (!CheckRay(origin, direction, maxDistance, "ray cast all")) return 0;
  AllRays cb;
  cb.filter = {mask, triggers};
  cb.hits = &hits;
  cb.origin = origin;
  cb.direction = glm::normalize(direction);
  cb.length = std::min(maxDistance, kMaxCastDistance);
  world_->rayTest(ToBt(origin), ToBt(origin + cb.direction * cb.length), cb);
  // Nearest first; equal distances in the order the colliders joined the world, so runs replay alike.
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->serial_ < b.collider->serial_;
  });
  return static_cast<int>(hits.size());
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                                   float maxDistance, LayerMask mask, TriggerQuery triggers) const {
  if (!std::isfinite(radius) || radius < 0.0f) {
    WarnBad(kBadRadius, "sphere cast with radius " + std::to_string(radius) + ": no hit");
    return std::nullopt;
  }
  if (radius == 0.0f) return Raycast(origin, direction, maxDistance, mask, triggers);
  if (!CheckRay(origin, direction, maxDistance, "sphere cast")) return std::nullopt;
  const float length = std::min(maxDistance, kMaxCastDistance);
  const glm::vec3 dir = glm::normalize(direction);
  btSphereShape ball(radius);
  ClosestSweep cb;
  cb.filter = {mask, triggers};
  const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * length));
  world_->convexSweepTest(&ball, from, to, cb);
  if (!cb.object) return std::nullopt;
  Collider* collider = ColliderOfBullet(*cb.object, cb.child);
  if (!collider) return std::nullopt;
  RaycastHit hit;
  hit.collider = collider;
  hit.distance = cb.m_closestHitFraction * length;
  hit.point = ToGlm(cb.point);
  hit.normal = SafeNormal(cb.normal);
  return hit;
}

std::optional<RaycastHit> PhysicsWorld::Linecast(const glm::vec3& start, const glm::vec3& end, LayerMask mask,
                                                 TriggerQuery triggers) const {
  const glm::vec3 d = end - start;
  const float length = glm::length(d);
  if (Finite(start) && Finite(end) && !(length > 1e-6f)) {
    WarnBad(kZeroLine, "line cast from " + Vec(start) + " to the same point: no hit");
    return std::nullopt;
  }
  return Raycast(start, d, length, mask, triggers);
}

int PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out, LayerMask mask,
                                TriggerQuery triggers) const {
  out.clear();
  if (!Finite(center)) {
    WarnBad(kBadOrigin, "overlap test at " + Vec(center) + ", which is not a number: nothing found");
    return 0;
  }
  if (!std::isfinite(radius) || radius <= 0.0f) {
    WarnBad(kBadRadius, "overlap test with radius " + std::to_string(radius) + ": nothing found");
    return 0;
  }
  btSphereShape ball(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&ball);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  Overlaps cb;
  cb.filter = {mask, triggers};
  cb.probe = &probe;
  cb.out = &out;
  world_->contactTest(&probe, cb);
  std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) { return a->serial_ < b->serial_; });
  return static_cast<int>(out.size());
}

// ---------------------------------------------------------------- shortcuts

PhysicsWorld* Physics::World() {
  Engine* engine = Engine::TryCurrent();
  PhysicsWorld* world = engine ? engine->GetService<PhysicsWorld>() : nullptr;
  if (!world) {
    static bool warned = false;
    if (!warned) LogWarning("physics: no physics world installed (InstallPhysics): casts hit nothing");
    warned = true;
  }
  return world;
}

std::optional<RaycastHit> Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                           LayerMask mask, TriggerQuery triggers) {
  PhysicsWorld* w = World();
  return w ? w->Raycast(origin, direction, maxDistance, mask, triggers) : std::nullopt;
}

int Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<RaycastHit>& hits,
                        float maxDistance, LayerMask mask, TriggerQuery triggers) {
  PhysicsWorld* w = World();
  if (!w) {
    hits.clear();
    return 0;
  }
  return w->RaycastAll(origin, direction, hits, maxDistance, mask, triggers);
}

std::optional<RaycastHit> Physics::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                              float maxDistance, LayerMask mask, TriggerQuery triggers) {
  PhysicsWorld* w = World();
  return w ? w->SphereCast(origin, radius, direction, maxDistance, mask, triggers) : std::nullopt;
}

std::optional<RaycastHit> Physics::Linecast(const glm::vec3& start, const glm::vec3& end, LayerMask mask,
                                            TriggerQuery triggers) {
  PhysicsWorld* w = World();
  return w ? w->Linecast(start, end, mask, triggers) : std::nullopt;
}

int Physics::OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out, LayerMask mask,
                           TriggerQuery triggers) {
  PhysicsWorld* w = World();
  if (!w) {
    out.clear();
    return 0;
  }
  return w->OverlapSphere(center, radius, out, mask, triggers);
}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  if (PhysicsWorld* w = World()) w->IgnoreCollision(a, b, ignore);
}

}  // namespace marksman::platform
