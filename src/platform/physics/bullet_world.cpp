#include "platform/physics/bullet_world.h"

#include <cstring>

namespace marksman::platform {

namespace {

bool SameBits(const btTransform& a, const btTransform& b) {
  const btMatrix3x3& ra = a.getBasis();
  const btMatrix3x3& rb = b.getBasis();
  for (int i = 0; i < 3; ++i) {
    if (std::memcmp(&ra[i].x(), &rb[i].x(), 3 * sizeof(btScalar)) != 0) return false;
  }
  return std::memcmp(&a.getOrigin().x(), &b.getOrigin().x(), 3 * sizeof(btScalar)) == 0;
}

}  // namespace

void BulletWorld::updateAabbs() {
  reusedLast_ = 0;
  const int count = m_collisionObjects.size();
  if (worked_.size() < static_cast<std::size_t>(count)) worked_.resize(static_cast<std::size_t>(count));
  btBroadphaseInterface* broadphase = getBroadphase();
  for (int i = 0; i < count; ++i) {
    btCollisionObject* o = m_collisionObjects[i];
    // Only awake objects, as Bullet's own loop does.
    if (!m_forceUpdateAllAabbs && !o->isActive()) continue;
    btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    const bool staticCollider = o->getInternalType() == btCollisionObject::CO_COLLISION_OBJECT && o->isStaticObject();
    if (!staticCollider || !proxy) {
      updateSingleAabb(o);
      continue;
    }
    Worked& w = worked_[static_cast<std::size_t>(i)];
    if (w.object == o && w.proxyId == proxy->m_uniqueId && w.shape == o->getCollisionShape() &&
        SameBits(w.transform, o->getWorldTransform())) {
      // The broadphase holds what updateSingleAabb would give: its own last answer
      // for this place and shape (a collider that moves or changes shape between
      // steps has its bounds worked out there and then). Copies, as the call
      // writes the entry's bounds.
      const btVector3 lo = proxy->m_aabbMin;
      const btVector3 hi = proxy->m_aabbMax;
      broadphase->setAabb(proxy, lo, hi, getDispatcher());
      ++reusedLast_;
      continue;
    }
    updateSingleAabb(o);
    w.object = o;
    w.proxyId = proxy->m_uniqueId;
    w.shape = o->getCollisionShape();
    w.transform = o->getWorldTransform();
  }
}

}  // namespace marksman::platform
