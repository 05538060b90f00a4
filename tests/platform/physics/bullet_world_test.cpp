// The dynamics world that passes a still static collider's bounds on as they
// were: step by step, its broadphase must hold exactly what Bullet's own world
// holds for the same objects, whatever moves, changes shape, leaves or comes back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/bullet_world.h"

namespace marksman::platform {
namespace {

// A world of either kind with its own Bullet parts.
template <typename World>
struct Rig {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  World world{&dispatcher, &broadphase, &solver, &configuration};
  btBoxShape box{btVector3(1.0f, 0.5f, 2.0f)};
  btBoxShape wide{btVector3(3.0f, 0.5f, 2.0f)};
  btSphereShape ball{0.3f};
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::unique_ptr<btRigidBody> body;

  Rig() {
    world.setForceUpdateAllAabbs(false);  // as the game's world
    for (int i = 0; i < 3; ++i) {
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(&box);
      o->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), 0.3f * i), btVector3(4.0f * i, 0, 1)));
      world.addCollisionObject(o.get());
      objects.push_back(std::move(o));
    }
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &ball, btVector3(0.1f, 0.1f, 0.1f));
    body = std::make_unique<btRigidBody>(info);
    body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 5, 0)));
    world.addRigidBody(body.get());
  }
  ~Rig() {
    world.removeRigidBody(body.get());
    for (auto& o : objects) {
      if (o->getBroadphaseHandle()) world.removeCollisionObject(o.get());
    }
  }

  // Every object's broadphase bounds, bit for bit.
  std::string Bounds() const {
    std::string out;
    auto add = [&](const btCollisionObject& o) {
      const btBroadphaseProxy* p = o.getBroadphaseHandle();
      if (!p) return;
      out.append(reinterpret_cast<const char*>(&p->m_aabbMin.x()), 3 * sizeof(btScalar));
      out.append(reinterpret_cast<const char*>(&p->m_aabbMax.x()), 3 * sizeof(btScalar));
    };
    for (const auto& o : objects) add(*o);
    add(*body);
    return out;
  }
};

TEST(BulletWorld, ItsBroadphaseHoldsWhatBulletsOwnWorldHoldsStepByStep) {
  Rig<btDiscreteDynamicsWorld> plain;
  Rig<BulletWorld> ours;
  struct Step {
    const char* what;
    std::function<void(btCollisionWorld&, std::vector<std::unique_ptr<btCollisionObject>>&, btCollisionShape&)> change;
    int reused;  // still static colliders passed on as they were
  };
  const Step steps[] = {
      {"the first step after they came in: all worked out", [](auto&, auto&, auto&) {}, 0},
      {"nothing moved: all three passed on", [](auto&, auto&, auto&) {}, 3},
      {"one moved, told to nobody", [](auto&, auto& o, auto&) { o[1]->getWorldTransform().getOrigin() += btVector3(0, 0, 0.25f); }, 2},
      {"still again", [](auto&, auto&, auto&) {}, 3},
      {"one turned", [](auto&, auto& o, auto&) { o[0]->getWorldTransform().setRotation(btQuaternion(btVector3(1, 0, 0), 0.2f)); }, 2},
      {"one given a wider shape", [](auto&, auto& o, auto& wide) { o[2]->setCollisionShape(&wide); }, 2},
      {"one taken out", [](auto& w, auto& o, auto&) { w.removeCollisionObject(o[1].get()); }, 2},
      {"and put back where it was", [](auto& w, auto& o, auto&) { w.addCollisionObject(o[1].get()); }, 2},
      {"still once more", [](auto&, auto&, auto&) {}, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change(plain.world, plain.objects, plain.wide);
    s.change(ours.world, ours.objects, ours.wide);
    plain.world.stepSimulation(0.02f, 0, 0.02f);
    ours.world.stepSimulation(0.02f, 0, 0.02f);
    EXPECT_EQ(ours.Bounds(), plain.Bounds());
    EXPECT_EQ(ours.world.reusedBoundsLastStep(), s.reused);
  }
  // The falling ball is a body: worked out every step, and it did move.
  EXPECT_LT(ours.body->getWorldTransform().getOrigin().y(), 5.0f);
}

}  // namespace
}  // namespace marksman::platform
