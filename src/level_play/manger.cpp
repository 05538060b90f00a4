/*
 * Runs one attempt at a level on the record at Level_No: OnStart shows the target score, resets
 * the record, places the player and switches on the scenery. Points come in through Score_Manage
 * and shot counts through SettoTryhit, whose delayed WaitBullet books zero points, so both end in
 * the Level_Success check. The record's score, shots left and result flags are the state they
 * share.
 */
#include "level_play/manger.h"

#include <string>

#include "level_play/game_manager.h"
#include "level_play/gui_manager.h"

namespace marksman {

using namespace platform;

// The popup sum lives in the session, not in this component, so it outlives a scene and is cleared
// here.
void Manger::OnCreate() { OneshotScore = 0; }

GUIManager* Manger::Screens() const { return GetComponent<GUIManager>(); }

LevelManager& Manger::Record() {
  if (Level_No >= 0 && static_cast<std::size_t>(Level_No) < levelManagers.size()) {
    return levelManagers[static_cast<std::size_t>(Level_No)];
  }
  // A level index the scene has no record for (an old save, a bad hand-over):
  // play an empty record rather than read past the list.
  LogError("level director: no level record for index " + std::to_string(Level_No));
  return fallback_;
}

void Manger::OnStart() {
  LevelManager& record = Record();
  if (GUIManager* gui = Screens()) gui->show_Score(record.L_Score);
  Enviroment_On();
  // Must come before tryhit() below: the reset copies L_Try_No into Try_No at once, while
  // WaitBullet writes it only after half a second, so BULLETSLeft would otherwise start from an
  // old count.
  clearlevelcacha(Level_No);
  SettoTryhit(record.L_Try_No);
  positionsetting(Level_No);
  Level_Props_on(Level_No);
  GameManager::BULLETSLeft = tryhit();
  if (record.Weapon_Type == LevelManager::WeaponType::Shotgun && crossHair) crossHair->SetActive(false);
}

void Manger::Score_Manage(int Score) {
  LevelManager& record = Record();
  record.C_Score += Score;
  if (GUIManager* gui = Screens()) gui->Score_Update(record.C_Score, record.L_Score);
  StartRoutine("Level_Success", Level_Success(0.85f));
}

bool Manger::TargetReached() {
  const LevelManager& record = Record();
  return record.C_Score >= record.L_Score && !record.levelFail;
}

// With a target of 100, 80 points plus a 30-point hit wins, while 80 with no shots left loses;
// short of the target with shots left, nothing is decided. The first result stands: points that
// reach the target after a loss change nothing, and a won record is not failed.
Routine Manger::Level_Success(float time) {
  co_await WaitSeconds{time};
  LevelManager& record = Record();
  GUIManager* gui = Screens();
  if (record.C_Score >= record.L_Score) {
    if (TargetReached()) {
      record.levelsuccess = true;
      if (gui) gui->Success_Fun();
    }
  } else if ((record.Try_No < 1 || GameManager::BULLETSLeft <= 0) && !record.levelsuccess) {
    record.levelFail = true;
    if (gui) gui->Fail_Fun();
  }
}

int Manger::tryhit() { return Record().Try_No; }

void Manger::SettoTryhit(int tryhitCount) {
  if (GUIManager* gui = Screens()) gui->use_Bullet(tryhitCount);
  StartRoutine("WaitBullet", WaitBullet(0.5f, tryhitCount));
}

Routine Manger::WaitBullet(float time, int tryhitCount) {
  co_await WaitSeconds{time};
  // Stored before the zero-point booking, so the check that follows 0.85 s later, 1.35 s after
  // SettoTryhit, sees the new count even when the shot missed.
  Record().Try_No = tryhitCount;
  Score_Manage(0);
}

void Manger::clearlevelcacha(int Level) {
  if (Level < 0 || static_cast<std::size_t>(Level) >= levelManagers.size()) return;
  LevelManager& r = levelManagers[static_cast<std::size_t>(Level)];
  r.Try_No = r.L_Try_No;
  r.C_Score = 0;
  r.levelFail = false;
  r.levelsuccess = false;
}

void Manger::positionsetting(int Level_NO) {
  if (!PlayerRoot || Level_NO < 0 || static_cast<std::size_t>(Level_NO) >= P_Position.size()) return;
  const Ref<GameObject>& marker = P_Position[static_cast<std::size_t>(Level_NO)];
  if (!marker) return;
  PlayerRoot->transform().SetPosition(marker->transform().Position());
  PlayerRoot->transform().SetRotation(marker->transform().Rotation());
}

void Manger::Level_Props_on(int Props) {
  if (Props < 0 || static_cast<std::size_t>(Props) >= L_Props.size()) return;
  if (const Ref<GameObject>& group = L_Props[static_cast<std::size_t>(Props)]) group->SetActive(true);
}

void Manger::Enviroment_On() {
  int index = Record().Envirment;
  if (index < 0 || static_cast<std::size_t>(index) >= Enviroment.size()) return;
  if (const Ref<GameObject>& env = Enviroment[static_cast<std::size_t>(index)]) env->SetActive(true);
}

void Manger::show_Hit_Score(int Score) { StartRoutine("Hit_Score_Show", Hit_Score_Show(Score)); }

Routine Manger::Hit_Score_Show(int points) {
  // Added before the wait, so hits close together share one popup: 30 and 20 points booked 0.2 s
  // apart show as 50.
  OneshotScore += points;
  co_await WaitSeconds{0.35f};
  GUIManager* gui = Screens();
  if (gui && gui->Hit_Score) {
    gui->Hit_Score->SetActive(true);
    gui->SetHitScoreText(std::to_string(OneshotScore));
  }
  co_await WaitSeconds{0.35f};
  OneshotScore = 0;
  gui = Screens();
  if (gui && gui->Hit_Score) {
    gui->Hit_Score->SetActive(false);
    gui->SetHitScoreText("");
  }
}

}  // namespace marksman
