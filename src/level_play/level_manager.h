// The level record: one per level, authored with the game (data/levels.json),
// read by the game scene, whose run-time fields the level director writes
// while the level runs. A fresh record is all zero and false.
#pragma once

#include <cstdint>

namespace marksman {

class LevelManager {
 public:
  enum class WeaponType : std::int32_t { Sniper = 0, Shotgun = 1 };

  // Fields in declaration order.
  WeaponType Weapon_Type = WeaponType::Sniper;  ///< authored: the level's weapon family
  std::int32_t L_Try_No = 0;                    ///< authored: shots allowed
  std::int32_t L_Score = 0;                     ///< authored: target score
  std::int32_t C_Score = 0;                     ///< run-time: points of this attempt
  std::int32_t Try_No = 0;                      ///< run-time: shots left as last booked
  std::int32_t Gun_No = 0;                      ///< authored: carried, no behaviour
  std::int32_t T_Score = 0;                     ///< authored: carried, no behaviour
  bool levelFail = false;                       ///< run-time: decided failed this attempt
  bool levelsuccess = false;                    ///< run-time: decided won this attempt
  std::int32_t Envirment = 0;                   ///< authored: index into the environments
};

}  // namespace marksman
