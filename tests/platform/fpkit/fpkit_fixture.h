// A headless engine with physics and animation, a view to shoot from and
// helpers to put targets in front of it.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/anim/animation_system.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/physics/physics_world.h"

namespace marksman::platform::testing {

class FpkitFixture : public ::testing::Test {
 protected:
  // The engine member must stay declared before world, because members are initialised in that
  // order and installing physics needs a finished engine. The fixed seed makes the spread of
  // pellets the same in each run.
  FpkitFixture() : engine(EngineConfig{}), world(InstallPhysics(engine)) {
    InstallAnimation(engine);
    ClearRecentLog();
    Random::Global().Seed(7);
  }

  GameObject& Box(const std::string& name, const glm::vec3& position, const glm::vec3& size = glm::vec3(1.0f)) {
    GameObject& o = engine.CreateObject(name);
    o.transform().SetPosition(position);
    o.AddComponent<BoxCollider>().SetSize(size);
    return o;
  }
  /// A weapon whose view sits at the origin looking along +Z.
  WeaponUnit& Weapon(int category, int pellets = 1, float spread = 0.0f) {
    GameObject& view = engine.CreateObject("View");
    GameObject& gun = engine.CreateObject("Gun");
    WeaponUnit& unit = gun.AddComponent<WeaponUnit>();
    unit.WeaponCat = category;
    unit.pellets = pellets;
    unit.spreadAngle = spread;
    unit.viewObj = view;
    // The report adds one name per hit, so a target struck by five pellets appears five times, and
    // Reports counts hits rather than objects.
    unit.hitExtension = [this](const RaycastHit& hit) { reported.push_back(hit.gameObject().name()); };
    return unit;
  }
  int Reports(const std::string& name) const {
    int n = 0;
    for (const std::string& r : reported) n += r == name ? 1 : 0;
    return n;
  }
  static int Marks(const GameObject& o) {
    int n = 0;
    for (Transform* c : o.transform().Children()) n += c->gameObject().name() == "HitMark" ? 1 : 0;
    return n;
  }
  // Adding a half before the cast rounds to the nearest frame. With frames of 1/60 second, 0.35
  // seconds is 21 frames even if the division gives 20.999.
  void Run(float seconds) { engine.Frames(static_cast<int>(seconds / engine.config().fixedFrameTime + 0.5)); }

  Engine engine;
  PhysicsWorld& world;
  std::vector<std::string> reported;
};

}  // namespace marksman::platform::testing
