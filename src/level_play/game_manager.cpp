#include "level_play/game_manager.h"

#include "first_person/player_weapons.h"
#include "level_play/level_catalog.h"
#include "level_play/manger.h"
#include "platform/fpkit/player_status.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace marksman {

using namespace platform;

Ref<GameManager> GameManager::instance;
bool GameManager::fireCanceled = false;
std::int32_t GameManager::BULLETSLeft = 0;

namespace {

void SetActive(const Ref<GameObject>& object, bool active) {
  if (GameObject* o = object.get()) o->SetActive(active);
}
void SetActive(const Ref<Image>& image, bool active) {
  if (Image* i = image.get()) i->gameObject().SetActive(active);
}

// The weapon family of the level being played: from the director's record,
// or the level catalog when the director has no record for it.
LevelManager::WeaponType LevelWeaponType(const Ref<Manger>& director) {
  const int level = Manger::Level_No;
  if (Manger* m = director.get(); m && level >= 0 && static_cast<std::size_t>(level) < m->levelManagers.size()) {
    return m->levelManagers[static_cast<std::size_t>(level)].Weapon_Type;
  }
  if (LevelCatalog::HasCurrent()) {
    const auto& levels = LevelCatalog::Current().levels;
    if (level >= 0 && static_cast<std::size_t>(level) < levels.size()) {
      return levels[static_cast<std::size_t>(level)].record.Weapon_Type;
    }
  }
  LogWarning("firing control: no record for level index " + std::to_string(level) + ", using the sniper family");
  return LevelManager::WeaponType::Sniper;
}

}  // namespace

void GameManager::OnCreate() { instance = this; }

void GameManager::OnStart() {
  if (!Manager) Manager = FindObjectOfType<Manger>();
  if (Text* label = LevlNO.get()) label->SetText(std::to_string(Manger::Level_No + 1));
  if (PlayerWeapons* weapons = FpsWeapon.get()) {
    weapons->firstWeapon = LevelWeaponType(Manager) == LevelManager::WeaponType::Shotgun ? PlayerWeapons::kFirstShotgunSlot
                                                                                           : PlayerWeapons::kFirstSniperSlot;
    CurrentWeapon = weapons->UnitOfSlot(weapons->firstWeapon);
  } else {
    LogWarning("firing control: no weapon inventory set, nothing can fire");
  }
  fireCanceled = false;
  fireReady = false;
  SetActive(cancelButton, false);
}

void GameManager::PointerDown() {
  SetActive(GunsPanel, false);
  WeaponUnit* weapon = CurrentWeapon.get();
  if (weapon && weapon->PlayerStatusComponent) weapon->PlayerStatusComponent->zoomed = true;
  StartRoutine("zoomready", zoomready());
}

Routine GameManager::zoomready() {
  co_await WaitRealSeconds{kReadyTime};
  WeaponUnit* weapon = CurrentWeapon.get();
  if (weapon && weapon->WeaponCat == 0) {
    SetActive(weaponcamera, false);
    SetActive(scopeImg, true);
  }
  fireReady = true;
  SetActive(cancelButton, true);
}

void GameManager::PointerUp() {
  // Also ends an out-of-tries check started while the control was held.
  StopAllRoutines();
  WeaponUnit* weapon = CurrentWeapon.get();
  if (fireReady && !fireCanceled && weapon) {
    weapon->Fire();
    // Tries are not tested first: a shot after the last one still counts, below zero.
    --BULLETSLeft;
    if (Manger* m = Manager.get()) m->SettoTryhit(BULLETSLeft);
  }
  if (weapon && weapon->PlayerStatusComponent) weapon->PlayerStatusComponent->zoomed = false;
  if (weapon && weapon->WeaponCat == 0) {
    SetActive(weaponcamera, true);
    SetActive(scopeImg, false);
  }
  fireReady = false;
  SetActive(cancelButton, false);
}

void GameManager::OnCancel() {
  fireCanceled = true;
  PointerUp();
}

void GameManager::SetTimeScale(int time) { Time::SetScale(static_cast<float>(time)); }

void GameManager::OnFrame() {
  if (BULLETSLeft == 0) {
    if (Manger* director = FindObjectOfType<Manger>()) {
      StartRoutine("Level_Success", director->Level_Success(kOutOfTriesCheckDelay));
    }
  }
  const float axis = Engine::Current().input().GetAxis("Fire1");
  float v = 0.0f;
  if (fireCanceled) {
    v = fireaxis;
  } else {
    v = axis;
    fireaxis = axis;
  }
  WeaponUnit* weapon = CurrentWeapon.get();
  if (v != 0.0f && !fireCanceled && weapon && weapon->bulletsLeft >= 1) {
    PointerDown();
  } else if (v == 0.0f && !fireCanceled) {
    PointerUp();
  }
  if (axis == 0.0f) fireCanceled = false;
}

}  // namespace marksman
