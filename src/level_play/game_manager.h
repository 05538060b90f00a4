// The firing control of the game scene: turns the fire control of the touch
// screen into the game's one-shot rhythm. Press and hold raises the scope;
// after 0.2 s of real time the shot is ready; releasing fires one shot of the
// current weapon, uses up one try and reports it to the level director. The
// cancel button lowers the scope without firing and keeps the control dead
// until the finger lifts. It also picks the starting weapon from the level's
// weapon family.
//
// Set-up: the firing control must start before the weapon inventory
// (PlayerWeapons), since the inventory selects `firstWeapon` in its own start;
// add this component before the player rig is built.
#pragma once

#include <cstdint>

#include "platform/core/engine.h"

namespace marksman {

class Manger;
class PlayerWeapons;

}  // namespace marksman

namespace marksman::platform {
class Image;
class Text;
class WeaponUnit;
}  // namespace marksman::platform

namespace marksman {

class GameManager : public platform::Component {
 public:
  /// Seconds of real time the fire control must be held before a release fires.
  static constexpr float kReadyTime = 0.2f;
  /// Delay of the end-of-level check asked for while no tries are left, seconds.
  static constexpr float kOutOfTriesCheckDelay = 0.85f;

  // Fields in declaration order.
  static platform::Ref<GameManager> instance;
  platform::Ref<Manger> Manager;
  platform::Ref<platform::WeaponUnit> CurrentWeapon;
  /// The scope overlay, shown while a sniper-category weapon is raised.
  platform::Ref<platform::Image> scopeImg;
  static bool fireCanceled;
  /// The camera that draws the held weapon; hidden while the scope overlay shows.
  platform::Ref<platform::GameObject> weaponcamera;
  /// Shown while a shot is ready.
  platform::Ref<platform::GameObject> cancelButton;
  platform::Ref<PlayerWeapons> FpsWeapon;
  /// Shots left in this level.
  static std::int32_t BULLETSLeft;
  /// Shows the level number the player sees (the index plus one).
  platform::Ref<platform::Text> LevlNO;
  /// The gun panel; put away when the scope comes up.
  platform::Ref<platform::GameObject> GunsPanel;

  /// Raises the scope and starts the readiness wait.
  void PointerDown();
  /// Fires if ready (and not cancelled), then lowers the scope.
  void PointerUp();
  /// Lowers the scope without firing; bound to the cancel button.
  void OnCancel();
  /// The readiness wait: 0.2 s of real time, then the shot is ready.
  platform::Routine zoomready();
  /// Sets the time scale; bound to scene controls.
  void SetTimeScale(int time);

  bool fireReadyNow() const { return fireReady; }
  float fireAxisNow() const { return fireaxis; }

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;

 private:
  bool fireReady = false;
  float fireaxis = 0.0f;
};

}  // namespace marksman
