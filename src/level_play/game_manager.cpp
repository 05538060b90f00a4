#include "level_play/game_manager.h"

#include "ads_services/ads_manager.h"
#include "ads_services/info_panel_texts.h"
#include "ads_services/network_priority.h"
#include "ads_services/reward_dispatch.h"
#include "first_person/player_weapons.h"
#include "level_play/gui_manager.h"
#include "level_play/level_catalog.h"
#include "level_play/manger.h"
#include "progress/saved_keys.h"
#include "progress/progress.h"
#include "platform/core/engine.h"
#include "platform/fpkit/player_status.h"
#include "platform/fpkit/weapon_unit.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace marksman {

using namespace platform;
using namespace info_texts;

Ref<GameManager> GameManager::instance;

namespace {

void SetActive(const Ref<GameObject>& object, bool active) {
  if (GameObject* o = object.get()) o->SetActive(active);
}
void SetActive(const Ref<Image>& image, bool active) {
  if (Image* i = image.get()) i->gameObject().SetActive(active);
}

// The entry `index` of a row, or nullptr when the row has none there.
GameObject* Entry(const std::vector<Ref<GameObject>>& row, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= row.size()) return nullptr;
  return row[static_cast<std::size_t>(index)].get();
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

void GameManager::OnDestroy() {
  if (RewardDispatch::gameInfoPanel.owner.get() == this) RewardDispatch::gameInfoPanel = {};
  if (instance.get() == this) instance = {};
}

void GameManager::OnStart() {
  if (!Manager) Manager = FindObjectOfType<Manger>();
  if (Text* label = LevlNO.get()) label->SetText(std::to_string(Manger::Level_No + 1));
  shotgunLevel = LevelWeaponType(Manager) == LevelManager::WeaponType::Shotgun;
  const int first = shotgunLevel ? PlayerWeapons::kFirstShotgunSlot : PlayerWeapons::kFirstSniperSlot;
  if (PlayerWeapons* weapons = FpsWeapon.get()) {
    weapons->firstWeapon = first;
    CurrentWeapon = weapons->UnitOfSlot(weapons->firstWeapon);
    // With a gun panel, the weapon keys reach only the guns this level has
    // given the player: its first gun, and later the ones bought there.
    if (!ShotgunLock.empty() || !SniperLock.empty()) {
      for (int slot = 1; slot < weapons->slotCount(); ++slot) {
        if (WeaponUnit* unit = weapons->UnitOfSlot(slot)) unit->inCycle = slot == first;
      }
    }
  } else {
    LogWarning("firing control: no weapon inventory set, nothing can fire");
  }
  fireCanceled = false;
  fireReady = false;
  SetActive(cancelButton, false);

  // The gun panel shows the level's family only, with its first gun ticked.
  SetActive(ShotgunBox, shotgunLevel);
  SetActive(SniperBox, !shotgunLevel);
  const std::size_t picture = shotgunLevel ? 0 : 1;
  if (Image* button = GunButton.get(); button && picture < Gunssprite.size()) button->sprite = Gunssprite[picture];
  if (Entry(LevelTicks(), first)) UpdateWeapon(first);
  RefreshCoins();

  // The reward code of the other screens reaches this panel; the "ADS REMOVED"
  // of the ad-free period shows the purchase icon, every other message the coins.
  RewardDispatch::gameInfoPanel = {Ref<Component>(this), [this](const std::string& title, const std::string& des) {
                                     ShowInfoPanel(title, des, title == kAdsRemovedTitle ? purchaseSprite : coinsSprite);
                                     RefreshCoins();
                                   }};
}

// ---------------------------------------------------------------- the gun panel

void GameManager::ShowGUnPanel() {
  GameObject* panel = GunsPanel.get();
  if (!panel) return;
  panel->SetActive(!panel->activeSelf());
  if (panel->activeSelf()) RefreshCoins();
}

void GameManager::SelectCustomWeapon(int index) {
  PlayerWeapons* weapons = FpsWeapon.get();
  if (!weapons) {
    LogWarning("gun panel: no weapon inventory, slot " + std::to_string(index) + " cannot be chosen");
    return;
  }
  WeaponUnit* unit = weapons->UnitOfSlot(index);
  if (!unit) {
    LogWarning("gun panel: there is no weapon slot " + std::to_string(index));
    return;
  }
  weapons->SelectCustomWeapon(index);
  CurrentWeapon = unit;
  SetActive(GunsPanel, false);
}

void GameManager::UpdateWeapon(int index) {
  std::vector<Ref<GameObject>>& ticks = LevelTicks();
  if (!Entry(ticks, index)) {
    LogWarning("gun panel: no tick for slot " + std::to_string(index) + " on the " + SideName() + " side");
    return;
  }
  for (std::size_t i = 0; i < ticks.size(); ++i) SetActive(ticks[i], static_cast<int>(i) == index);
}

bool GameManager::IsGunLocked(int index) const {
  const GameObject* lock = Entry(LevelLocks(), index);
  return lock && lock->activeSelf();
}

void GameManager::UnlockGun(int index) {
  GameObject* lock = Entry(LevelLocks(), index);
  const int slot = index + (shotgunLevel ? kShotgunLockSlotOffset : kSniperLockSlotOffset);
  if (!lock) {
    LogWarning("gun panel: no gun at position " + std::to_string(index) + " of the " + SideName() + " row");
    return;
  }
  if (!lock->activeSelf()) {
    // Bought already on this load: the coins are not taken twice.
    Unlock(index, slot);
    return;
  }
  if (progress::Coins() < kGunPrice) {
    SetActive(ShopPanel, true);
    Time::SetScale(0.0f);
    return;
  }
  // Charged only for a gun that was handed over.
  if (!Unlock(index, slot)) return;
  progress::SpendCoins(kGunPrice, "gun panel");
  RefreshCoins();
}

void GameManager::UnlockGun(int index, int Gunindex) { Unlock(index, Gunindex); }

bool GameManager::Unlock(int index, int slot) {
  GameObject* lock = Entry(LevelLocks(), index);
  PlayerWeapons* weapons = FpsWeapon.get();
  WeaponUnit* unit = weapons ? weapons->UnitOfSlot(slot) : nullptr;
  if (!lock || !unit || !Entry(LevelTicks(), slot)) {
    LogWarning("gun panel: cannot unlock position " + std::to_string(index) + " as slot " + std::to_string(slot) +
               " on the " + SideName() + " side");
    return false;
  }
  unit->inCycle = true;
  SelectCustomWeapon(slot);
  lock->SetActive(false);
  UpdateWeapon(slot);
  return true;
}

void GameManager::RefreshCoins() {
  if (Text* label = coinsText.get()) label->SetText(std::to_string(progress::Coins()));
}

// ---------------------------------------------------------------- information panel and rewards

void GameManager::ShowInfoPanel(const std::string& title, const std::string& des, const Sprite* icon) {
  if (RichText* t = titleText.get()) t->SetText(title);
  if (RichText* d = descriptionText.get()) d->SetText(des);
  if (Image* i = iconImage.get()) i->sprite = icon;
  SetActive(infoPanel, true);
}

void GameManager::CheckInternet() {
  if (!AdsManager::isNetConnected.load()) ShowInfoPanel(kNoInternetTitle, kNoInternetMessage, noInternetSprite);
}

void GameManager::ShowRewarded() {
  if (!AdsManager::isNetConnected.load()) {
    CheckInternet();
    return;
  }
  // A priority the game does not know (or none fetched) tries no network at all.
  const int priority = CurrentAdsPriority();
  if (NetworkPriority(priority).empty()) {
    Log("rewarded: no network priority " + std::to_string(priority) + ", no advertisement is tried");
    return;
  }
  if (auto network = FirstReadyRewardedNetwork(); network && AdsManager::Instance.alive()) {
    AdsManager::Instance->ShowRewardedVideoAd(*network);
    return;
  }
  ShowInfoPanel(kNoAdTitle, kNoAdMessage, noAdAvailableSprite);
}

void GameManager::WatchAD() { ShowRewarded(); }

void GameManager::Remove_Ads_Function() {
  progress::RemoveAdsForGood();
  if (GUIManager* screens = GUIManager::Instance.get()) {
    if (GameObject* offer = screens->removeAdsPanel.get()) offer->SetActive(false);
    screens->CloseButton();
  }
  ShowInfoPanel(kAdsRemovedTitle, kAdsRemovedMessage, purchaseSprite);
}

void GameManager::GiveReward(int reward) {
  if (!progress::GrantCoins(reward, "shop")) return;
  ShowCoinsAdded(reward);
}

void GameManager::ShowCoinsAdded(int reward) {
  RefreshCoins();
  ShowInfoPanel(kCoinsTitle, CoinsMessage(reward), coinsSprite);
}

void GameManager::GiveReward() {
  if (!AdsManager::Instance.alive()) return;
  RewardDispatch::Grant(AdsManager::Instance->currentRewardAdType);
  RefreshCoins();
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
  // A reward that arrived from an advertising network's callback is granted
  // here or by the screen controller, whichever looks first this frame.
  // Without a manager the reward's kind is unknown, so it waits on.
  if (AdsManager::Instance.alive() && AdsManager::TakePendingReward()) GiveReward();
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
