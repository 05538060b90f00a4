// Bullet's dynamics world with one change: a static collider's bounds are not
// worked out again from its shape in every step while neither its place nor
// its shape changed.
//
// Each step Bullet hands every awake object's bounds to the broadphase, and a
// static collider counts as awake, so every wall, shelf and prop of a level had
// its box rebuilt from its shape every step. Here such a
// collider's bounds go to the broadphase again exactly as they were last
// worked out (the broadphase keeps them), so the broadphase sees the very
// calls it always saw, in the same order, and its tree, and with it which of
// two equally near colliders a ray meets first, stays as it was. Whatever
// moved, changed shape or came into the world since is worked out afresh, as
// are bodies.
#pragma once

#include <cstdint>
#include <vector>

#include <btBulletDynamicsCommon.h>

namespace marksman::platform {

class BulletWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  void updateAabbs() override;

  /// Static colliders whose bounds the last step passed on as they were (tests, benchmarks).
  int reusedBoundsLastStep() const { return reusedLast_; }

 private:
  // What a static collider's bounds were last worked out from, by its place
  // in the world's list of objects.
  struct Worked {
    const btCollisionObject* object = nullptr;
    int proxyId = -1;  ///< the broadphase's unique id for the object's entry: a new entry is a new id
    const btCollisionShape* shape = nullptr;
    btTransform transform;
  };

  std::vector<Worked> worked_;
  int reusedLast_ = 0;
};

}  // namespace marksman::platform
