// What a gun entry of the gun panel stands for: its name, family and slot,
// and whether it starts locked. Carried for the scene; no operation reads it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/component.h"

namespace marksman {

class PlayerWeaponType : public platform::Component {
 public:
  enum class WeaponType : std::int32_t { sniper = 0, Shotgun = 1 };

  std::string weaponName;
  WeaponType weaponType = WeaponType::sniper;
  /// The weapon slot behind the entry.
  std::int32_t weaponIndex = 0;
  bool isLocked = true;
};

}  // namespace marksman
