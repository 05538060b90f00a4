// The level director of "MainScene": builds the level chosen in the menu,
// books every hit and shot, decides win or loss, and runs the hit-score popup.
// It shares its object with the screen controller (GUIManager).
#pragma once

#include <cstdint>
#include <vector>

#include "level_play/level_manager.h"
#include "platform/core/engine.h"
#include "progress/level_session.h"

namespace marksman {

class GUIManager;

class Manger : public platform::Component {
 public:
  // Scene values.
  platform::Ref<platform::GameObject> PlayerRoot;
  std::vector<platform::Ref<platform::GameObject>> Enviroment;
  std::vector<LevelManager> levelManagers;
  std::vector<platform::Ref<platform::GameObject>> P_Position;
  std::vector<platform::Ref<platform::GameObject>> L_Props;
  /// The session's level index (progress::LevelSession::levelNo).
  static inline std::int32_t& Level_No = progress::session.levelNo;
  /// The session's hit-score popup points (progress::LevelSession::oneshotScore).
  static inline std::int32_t& OneshotScore = progress::session.oneshotScore;
  platform::Ref<platform::GameObject> crossHair;

  void OnCreate() override;
  void OnStart() override;

  void Score_Manage(int Score);
  platform::Routine Level_Success(float time);
  int tryhit();
  void SettoTryhit(int tryhit);
  platform::Routine WaitBullet(float time, int tryhit);
  void clearlevelcacha(int Level);
  void positionsetting(int Level_NO);
  void Level_Props_on(int Props);
  void Enviroment_On();
  void show_Hit_Score(int Score);
  platform::Routine Hit_Score_Show(int points);

  /// The record at Level_No; a safe empty record (with a log line) when the
  /// index lies outside the levels.
  LevelManager& Record();
  /// Whether the level's points reach its target and it has not failed: the
  /// end-of-level check's test for a win.
  bool TargetReached();

 private:
  GUIManager* Screens() const;
  LevelManager fallback_;
};

}  // namespace marksman
