// The physics world's set-up, the owners of Bullet's objects, and the pairs
// of colliders told to ignore each other. Membership, stepping and triggers,
// and queries live in physics_membership.cpp, physics_stepping.cpp and
// physics_queries.cpp.
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/physics_world_detail.h"

namespace marksman::platform {

using namespace physics_detail;

std::string physics_detail::Vec(const glm::vec3& v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
  return buf;
}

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
  // Pools for a few hundred touching pairs, more than a level has at once:
  // Bullet's default of 4096 costs several milliseconds of clearing at start,
  // and a pool that runs out only makes Bullet allocate the rest one by one.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 512;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  configuration_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher_ = std::make_unique<FilteringDispatcher>(configuration_.get(), *this);
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<BulletWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), configuration_.get());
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

}  // namespace marksman::platform
