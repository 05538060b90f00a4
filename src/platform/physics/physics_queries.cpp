// The physics world's queries: ray, sphere and line casts and sphere
// overlaps into buffers the caller owns, and the Physics shortcuts that
// reach the running engine's world.
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/log.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world_detail.h"

namespace marksman::platform {

using namespace physics_detail;

namespace {

// Shared by all the callbacks below through needsCollision, which Bullet asks before the exact
// shape test, so refused objects cost little. The layer is that of the owning game object, and a
// Bullet object without an owner is refused.
struct QueryFilter {
  LayerMask mask = kAllLayers;
  TriggerQuery triggers = TriggerQuery::Collide;
  bool Accept(const btCollisionObject& object) const {
    // AddStandalone puts this flag on triggers, so it tells them apart without looking up the
    // collider.
    if (triggers == TriggerQuery::Ignore && (object.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
      return false;
    const GameObject* owner = OwnerOfBullet(object);
    return owner && MaskHasLayer(mask, owner->layer());
  }
};

// A length of 1e-6 or less, or one that is not a number, yields straight up instead of a division
// that would spread bad values into the hit.
glm::vec3 SafeNormal(const btVector3& n) {
  const float len = n.length();
  return len > 1e-6f ? ToGlm(n) / len : glm::vec3(0.0f, 1.0f, 0.0f);
}

// For a compound shape Bullet passes the child's index in m_triangleIndex, for a mesh the
// triangle's. Without shape info the answer is -1.
int ChildIndexOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

struct ClosestRay final : btCollisionWorld::RayResultCallback {
  QueryFilter filter;
  int child = -1;
  btVector3 normal{0, 0, 0};
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Accept(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // Lowering the fraction makes Bullet cut the rest of the cast to this length, so later results
    // can only be nearer and the last one stored is the closest.
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    child = ChildIndexOf(r.m_localShapeInfo);
    // A normal in the object's own space is turned by its rotation; the position plays no part in
    // a direction.
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

// Gathers every collider along the ray. It never lowers m_closestHitFraction, so Bullet keeps
// testing over the full length instead of stopping at the nearest hit.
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
    // The fraction is a share of the cast's length: 0.25 of a cast of 40 is a distance of 10.
    hit.distance = r.m_hitFraction * length;
    hit.point = origin + direction * hit.distance;
    hit.normal = SafeNormal(n);
    // A mesh reports every triangle the ray crosses: keep one hit per collider, the nearest.
    for (RaycastHit& h : *hits) {
      if (h.collider != collider) continue;
      // Bullet's order of reporting does not matter: crossings at 5 and then 3 leave the hit at 3,
      // with the point and normal that belong to it.
      if (hit.distance < h.distance) h = hit;
      return m_closestHitFraction;
    }
    hits->push_back(hit);
    return m_closestHitFraction;
  }
};

// Keeps the nearest hit of a moving ball. The base callback does not store the object that was
// hit, so it is held here, and null means nothing was hit.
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
    // Taken as it is: despite the member's name, Bullet gives a sweep's hit point in world space.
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
    // Bullet also reports points that are merely close, with a positive distance. Only touching or
    // overlapping ones count.
    if (cp.getDistance() > 0.0f) return 0;
    // The probe may come as either side, and the child index has to be taken from the same side as
    // the other object.
    const bool aIsProbe = a->getCollisionObject() == probe;
    const btCollisionObject* other = aIsProbe ? b->getCollisionObject() : a->getCollisionObject();
    Collider* collider = ColliderOfBullet(*other, aIsProbe ? indexB : indexA);
    // One collider can give several contact points, so it is added only if it is not in the list
    // yet.
    if (collider && std::find(out->begin(), out->end(), collider) == out->end()) out->push_back(collider);
    return 0;
  }
};

}  // namespace

// ---------------------------------------------------------------- queries

bool PhysicsWorld::CheckRay(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                            std::string_view what) const {
  if (!Finite(origin)) {
    WarnBad(kBadOrigin, std::string(what) + " from " + Vec(origin) + ", which is not a number: no hit");
    return false;
  }
  const float len2 = glm::dot(direction, direction);
  // Refuses directions shorter than 1e-6. It also catches finite but huge ones: a component of
  // 1e20 overflows float when squared, and normalizing would fail on it.
  if (!std::isfinite(len2) || len2 < 1e-12f) {
    WarnBad(kBadDirection, std::string(what) + " along " + Vec(direction) + ", which has no direction: no hit");
    return false;
  }
  // Infinity passes this test; the casts then cut it to kMaxCastDistance.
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
  // A kept answer may also be a miss, so the test is on the pointer and not on the hit. The
  // arguments are compared as the caller gave them, before normalizing.
  if (const CachedRay* kept = FindCachedRay(origin, direction, maxDistance, mask, triggers)) return kept->hit;
  const float length = std::min(maxDistance, kMaxCastDistance);
  // A unit direction makes the length count in world units: direction (0, 0, 2) with distance 5
  // reaches 5, not 10.
  const glm::vec3 dir = glm::normalize(direction);
  ClosestRay cb;
  cb.filter = {mask, triggers};
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + dir * length);
  world_->rayTest(from, to, cb);
  std::optional<RaycastHit> result;
  if (cb.m_collisionObject) {
    // A Bullet hit that leads to no collider is returned, and kept, as a miss.
    if (Collider* collider = ColliderOfBullet(*cb.m_collisionObject, cb.child)) {
      RaycastHit hit;
      hit.collider = collider;
      hit.distance = cb.m_closestHitFraction * length;
      hit.point = origin + dir * hit.distance;
      hit.normal = SafeNormal(cb.normal);
      result = hit;
    }
  }
  // Kept in place of the oldest answer.
  CachedRay& slot = cachedRays_[nextCachedRay_];
  // The slots are used in a ring: after the last one the index returns to 0.
  nextCachedRay_ = (nextCachedRay_ + 1) % kCachedRays;
  // Overwriting a valid slot leaves the count as it is. The count must match the valid flags,
  // because FindCachedRay and SyncCollider skip their work when it is 0.
  if (!slot.valid) ++validCachedRays_;
  slot.origin = origin;
  slot.direction = direction;
  slot.maxDistance = maxDistance;
  slot.mask = mask;
  slot.triggers = triggers;
  // The box around the whole ray, not just the part up to the hit: a collider that moves in behind
  // the hit drops the answer too, at the cost of one new cast.
  slot.boxMin = glm::min(ToGlm(from), ToGlm(to));
  slot.boxMax = glm::max(ToGlm(from), ToGlm(to));
  slot.hit = result;
  slot.valid = true;
  return result;
}

// ---------------------------------------------------------------- kept ray casts

namespace {
// Same bits, not just equal values: -0 and 0 may give answers that differ in a sign.
bool SameBits(const glm::vec3& a, const glm::vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

// The pointer leads into the ring and holds only until a slot is refilled or forgotten, so Raycast
// copies the hit out at once.
const PhysicsWorld::CachedRay* PhysicsWorld::FindCachedRay(const glm::vec3& origin, const glm::vec3& direction,
                                                           float maxDistance, LayerMask mask,
                                                           TriggerQuery triggers) const {
  if (!validCachedRays_) return nullptr;
  // A layer change anywhere may let a mask through to a collider it stopped before.
  if (cachedRaysLayerChanges_ != GameObject::LayerChanges()) {
    ForgetCachedRays();
    return nullptr;
  }
  for (const CachedRay& kept : cachedRays_) {
    if (kept.valid && kept.mask == mask && kept.triggers == triggers && SameBits(kept.origin, origin) &&
        SameBits(kept.direction, direction) && SameBits(kept.maxDistance, maxDistance)) {
      return &kept;
    }
  }
  return nullptr;
}

// Const because queries call it: the kept answers only save work and do not change what a cast
// returns.
void PhysicsWorld::ForgetCachedRays() const {
  for (CachedRay& kept : cachedRays_) kept.valid = false;
  validCachedRays_ = 0;
  // Recording the current count here means that only layer changes made after this point empty the
  // ring again.
  cachedRaysLayerChanges_ = GameObject::LayerChanges();
}

// Forgets the kept rays whose box comes near the given box. SyncCollider calls it for a collider's
// bounds before and after a move, so a ray it left and a ray it entered are both dropped.
void PhysicsWorld::ForgetCachedRaysNear(const glm::vec3& lo, const glm::vec3& hi) const {
  // A little slack on top of Bullet's own margins, so rounding never keeps a stale answer.
  constexpr float kSlack = 0.01f;
  for (CachedRay& kept : cachedRays_) {
    if (!kept.valid) continue;
    // A gap on one axis is enough to be apart. With hi.x at 2, a ray box starting at x 2.02 is
    // apart, while one at 2.005 lies within the slack and is dropped.
    const bool apart = glm::any(glm::lessThan(hi + kSlack, kept.boxMin)) ||
                       glm::any(glm::greaterThan(lo - kSlack, kept.boxMax));
    if (apart) continue;
    kept.valid = false;
    --validCachedRays_;
  }
}

bool PhysicsWorld::BulletBounds(const btCollisionObject& object, glm::vec3& lo, glm::vec3& hi) {
  const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
  // An object without a broadphase proxy has no bounds; lo and hi are left unchanged and the
  // caller must heed the result.
  if (!proxy) return false;
  lo = ToGlm(proxy->m_aabbMin);
  hi = ToGlm(proxy->m_aabbMax);
  return true;
}

int PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, std::vector<RaycastHit>& hits,
                             float maxDistance, LayerMask mask, TriggerQuery triggers) const {
  // Cleared before the checks, so a refused cast does not leave hits from an earlier call in the
  // caller's buffer.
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
  // A ball of no size is a plain ray and so also uses the kept answers, which real sphere casts do
  // not.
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
  // This is how far the ball's centre travels, not the distance to the contact. A ball of radius 1
  // moving straight at a flat wall 10 away reports about 9, while hit.point lies on the wall.
  hit.distance = cb.m_closestHitFraction * length;
  hit.point = ToGlm(cb.point);
  hit.normal = SafeNormal(cb.normal);
  return hit;
}

std::optional<RaycastHit> PhysicsWorld::Linecast(const glm::vec3& start, const glm::vec3& end, LayerMask mask,
                                                 TriggerQuery triggers) const {
  const glm::vec3 d = end - start;
  const float length = glm::length(d);
  // Ends that are not finite skip this warning and go on to Raycast, whose check reports them as a
  // bad origin or direction.
  if (Finite(start) && Finite(end) && !(length > 1e-6f)) {
    WarnBad(kZeroLine, "line cast from " + Vec(start) + " to the same point: no hit");
    return std::nullopt;
  }
  // Raycast normalizes d itself, and passing the length as the distance ends the ray at the end
  // point.
  return Raycast(start, d, length, mask, triggers);
}

int PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out, LayerMask mask,
                                TriggerQuery triggers) const {
  out.clear();
  if (!Finite(center)) {
    WarnBad(kBadOrigin, "overlap test at " + Vec(center) + ", which is not a number: nothing found");
    return 0;
  }
  // Unlike in SphereCast, a radius of 0 is refused here, as there is no ray to fall back on.
  if (!std::isfinite(radius) || radius <= 0.0f) {
    WarnBad(kBadRadius, "overlap test with radius " + std::to_string(radius) + ": nothing found");
    return 0;
  }
  btSphereShape ball(radius);
  // The probe and its ball live on the stack and are never added to the world; contactTest uses
  // them only during the call.
  btCollisionObject probe;
  probe.setCollisionShape(&ball);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  Overlaps cb;
  cb.filter = {mask, triggers};
  cb.probe = &probe;
  cb.out = &out;
  world_->contactTest(&probe, cb);
  // Sorted by the order of joining, so the result does not depend on the order in which Bullet
  // found the contacts.
  std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) { return a->serial_ < b->serial_; });
  return static_cast<int>(out.size());
}

// ---------------------------------------------------------------- shortcuts

PhysicsWorld* Physics::World() {
  Engine* engine = Engine::TryCurrent();
  PhysicsWorld* world = engine ? engine->GetService<PhysicsWorld>() : nullptr;
  if (!world) {
    // One warning per run of the program: a game that casts every frame without a world would
    // flood the log.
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
    // Empties the buffer as the world's own version does, so callers see the same result with or
    // without a world.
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
  // Without a world the request is dropped, not kept for a world installed later.
  if (PhysicsWorld* w = World()) w->IgnoreCollision(a, b, ignore);
}

}  // namespace marksman::platform
