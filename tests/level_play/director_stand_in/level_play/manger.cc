/*
 * Keeps the score, the tries and the win-or-fail verdict of the level being played. Points enter
 * through Score_Manage, which books them at once and starts a delayed verdict; tries enter through
 * SettoTryhit, whose delayed booking ends in Score_Manage(0) and so leads to a verdict as well.
 * These paths meet in record(), the entry chosen by the static Level_No.
 */
#include "level_play/manger.h"

#include "level_play/game_manager.h"
#include "level_play/level_catalog.h"

namespace marksman {

using namespace platform;

std::int32_t Manger::Level_No = 0;
std::int32_t Manger::OneshotScore = 0;

LevelManager& Manger::record() {
  if (levelManagers.empty()) levelManagers.resize(1);
  // A negative Level_No turns into a huge unsigned value, so it falls back to entry 0 just as one
  // past the end does.
  const std::size_t i = static_cast<std::size_t>(Level_No) < levelManagers.size() ? static_cast<std::size_t>(Level_No) : 0;
  return levelManagers[i];
}

void Manger::OnCreate() { OneshotScore = 0; }

void Manger::OnStart() {
  if (levelManagers.empty() && LevelCatalog::HasCurrent()) {
    for (const LevelDef& level : LevelCatalog::Current().levels) levelManagers.push_back(level.record);
  }
  clearlevelcacha(Level_No);
  SettoTryhit(record().L_Try_No);
  // clearlevelcacha has already refilled Try_No, so this reads the full count without waiting for
  // WaitBullet's half second.
  GameManager::BULLETSLeft = tryhit();
}

void Manger::Score_Manage(int Score) {
  record().C_Score += Score;
  scoreUpdates.push_back(record().C_Score);
  StartRoutine("Level_Success", Level_Success(0.85f));
}

Routine Manger::Level_Success(float time) {
  co_await WaitSeconds{time};
  LevelManager& r = record();
  if (r.C_Score >= r.L_Score) {
    if (!r.levelFail) {
      r.levelsuccess = true;
      ++successCalls;
    }
  } else if ((r.Try_No < 1 || GameManager::BULLETSLeft <= 0) && !r.levelsuccess) {
    r.levelFail = true;
    ++failCalls;
  }
}

int Manger::tryhit() const { return const_cast<Manger*>(this)->record().Try_No; }

void Manger::SettoTryhit(int tryhit) {
  bulletIcons.push_back(tryhit);
  StartRoutine("WaitBullet", WaitBullet(0.5f, tryhit));
}

Routine Manger::WaitBullet(float time, int tryhit) {
  co_await WaitSeconds{time};
  record().Try_No = tryhit;
  Score_Manage(0);
}

void Manger::clearlevelcacha(int Level) {
  Level_No = Level;
  LevelManager& r = record();
  r.Try_No = r.L_Try_No;
  r.C_Score = 0;
  r.levelFail = false;
  r.levelsuccess = false;
}

void Manger::show_Hit_Score(int Score) { StartRoutine("Hit_Score_Show", Hit_Score_Show(Score)); }

Routine Manger::Hit_Score_Show(int points) {
  OneshotScore += points;
  co_await WaitSeconds{0.35f};
  popups.push_back(OneshotScore);
  co_await WaitSeconds{0.35f};
  OneshotScore = 0;
}

}  // namespace marksman
