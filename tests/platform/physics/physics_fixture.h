// A headless engine with the physics world installed, and helpers to place
// colliders and bodies in it.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics_world.h"

namespace marksman::platform::testing {

class PhysicsFixture : public ::testing::Test {
 protected:
  PhysicsFixture() : engine(EngineConfig{}), world(InstallPhysics(engine)) { ClearRecentLog(); }

  GameObject& Box(const std::string& name, const glm::vec3& position, const glm::vec3& size = glm::vec3(1.0f),
                  int layer = 0) {
    GameObject& o = engine.CreateObject(name);
    o.SetLayer(layer);
    o.transform().SetPosition(position);
    o.AddComponent<BoxCollider>().SetSize(size);
    return o;
  }
  GameObject& Ball(const std::string& name, const glm::vec3& position, float radius = 0.5f, int layer = 0) {
    GameObject& o = engine.CreateObject(name);
    o.SetLayer(layer);
    o.transform().SetPosition(position);
    o.AddComponent<SphereCollider>().SetRadius(radius);
    return o;
  }
  /// A ground slab whose top is at y = 0.
  GameObject& Ground(float halfWidth = 20.0f) {
    return Box("Ground", {0.0f, -0.5f, 0.0f}, {2.0f * halfWidth, 1.0f, 2.0f * halfWidth});
  }
  RigidBody& MakeDynamic(GameObject& o, float mass = 1.0f) {
    RigidBody& rb = o.AddComponent<RigidBody>();
    rb.SetMass(mass);
    return rb;
  }
  /// Runs frames for `seconds` of game time.
  void Run(float seconds) { engine.Frames(static_cast<int>(seconds / engine.config().fixedFrameTime + 0.5)); }

  bool LogHas(const std::string& needle) const {
    for (const std::string& line : RecentLog(64)) {
      if (line.find(needle) != std::string::npos) return true;
    }
    return false;
  }

  Engine engine;
  PhysicsWorld& world;
};

}  // namespace marksman::platform::testing
