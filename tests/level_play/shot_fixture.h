// A headless game-scene slice for the shot: physics, animation and sound, a
// level director with one level record, and helpers for targets and weapons.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level_play/bullet_detecte.h"
#include "level_play/game_manager.h"
#include "level_play/manger.h"
#include "scenes/game_session.h"
#include "platform/anim/animation_system.h"
#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/math/random.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/presentation.h"

namespace marksman::testing {

class ShotFixture : public ::testing::Test {
 protected:
  ShotFixture() : engine(platform::EngineConfig{}), world(platform::InstallPhysics(engine)) {
    platform::InstallAnimation(engine);
    platform::InstallAudio(engine);
    platform::InstallRenderAndUi(engine, nullptr);
    platform::ClearRecentLog();
    platform::Random::Global().Seed(11);
    ResetGameSession();
  }

  /// The level director, with one level record at index 0.
  Manger& Director(LevelManager::WeaponType type = LevelManager::WeaponType::Sniper, int tries = 5,
                   int target = 100) {
    platform::GameObject& o = engine.CreateObject("Director");
    Manger& m = o.AddComponent<Manger>();
    LevelManager record;
    record.Weapon_Type = type;
    record.L_Try_No = tries;
    record.L_Score = target;
    m.levelManagers = {record};
    return m;
  }
  static LevelManager& Record(Manger& m) { return m.levelManagers[static_cast<std::size_t>(Manger::Level_No)]; }

  /// A box target of `size` with its foot at `foot`, made a target by `make`.
  template <class Make>
  platform::GameObject& Target(const std::string& name, const glm::vec3& foot, const glm::vec3& size, Make make) {
    platform::GameObject& o = engine.CreateObject(name);
    o.transform().SetPosition(foot);
    auto& box = o.AddComponent<platform::BoxCollider>();
    box.SetSize(size);
    box.SetCenter({0.0f, size.y * 0.5f, 0.0f});
    make(o);
    return o;
  }

  /// A weapon shooting from the origin along +Z, reporting hits to the targets.
  platform::WeaponUnit& Gun(int category, int pellets = 1, float spread = 0.0f) {
    platform::GameObject& gun = engine.CreateObject("Gun");
    platform::WeaponUnit& unit = gun.AddComponent<platform::WeaponUnit>();
    unit.WeaponCat = category;
    unit.pellets = pellets;
    unit.spreadAngle = spread;
    unit.bulletsLeft = unit.bulletsPerClip = 10;
    unit.hitExtension = ReportWeaponHit;
    return unit;
  }

  void Run(float seconds) { engine.Frames(static_cast<int>(seconds / engine.config().fixedFrameTime + 0.5)); }
  bool LogHas(const std::string& needle) const {
    for (const std::string& line : platform::RecentLog(64)) {
      if (line.find(needle) != std::string::npos) return true;
    }
    return false;
  }

  platform::Engine engine;
  platform::PhysicsWorld& world;
};

}  // namespace marksman::testing
