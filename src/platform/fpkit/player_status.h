// The player's state that the weapons and the camera share: hit points,
// whether the view is zoomed (aiming through the sights or the scope), the
// weapon in hand and the weapon root.
#pragma once

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace marksman::platform {

class WeaponUnit;

class PlayerStatus : public Component {
 public:
  /// Hit points, 0..maxHitPoints; below 1 the player is down.
  float hitPoints = 100.0f;
  float maxHitPoints = 100.0f;
  /// Aiming: the sights control narrows the view to the current weapon's zoom
  /// while this is set (sniper: the scope's strong zoom; shotgun: a light one).
  bool zoomed = false;
  /// The weapon in hand; written by the weapon inventory on every switch.
  Ref<WeaponUnit> currentWeaponUnit;
  /// The weapon root (the object that carries the weapon inventory).
  Ref<GameObject> weaponObj;
  /// The player object is meant to stand without a parent; when false, its
  /// parent is the mover's main object (the rig's root).
  bool removePrefabRoot = false;

  /// Takes `amount` (>= 0) hit points, never below 0.
  void ApplyDamage(float amount);
};

}  // namespace marksman::platform
