// Stand-in level director (see ../README.md): the booking of points and tries
// and the end-of-level decision, with what the screens would be told recorded.
#pragma once

#include <cstdint>
#include <vector>

#include "level_play/level_manager.h"
#include "platform/core/engine.h"

namespace marksman {

class Manger : public platform::Component {
 public:
  platform::Ref<platform::GameObject> PlayerRoot;
  std::vector<LevelManager> levelManagers;
  static std::int32_t Level_No;
  static std::int32_t OneshotScore;

  void Score_Manage(int Score);
  platform::Routine Level_Success(float time);
  int tryhit() const;
  void SettoTryhit(int tryhit);
  platform::Routine WaitBullet(float time, int tryhit);
  void clearlevelcacha(int Level);
  void show_Hit_Score(int Score);
  platform::Routine Hit_Score_Show(int points);

  void OnCreate() override;
  void OnStart() override;

  LevelManager& record();

  // What the screens would have been told.
  std::vector<int> scoreUpdates;  ///< C_Score at each Score_Update
  std::vector<int> bulletIcons;   ///< index given to each use_Bullet
  std::vector<int> popups;        ///< the sum each hit-score popup showed
  int successCalls = 0;
  int failCalls = 0;
};

}  // namespace marksman
