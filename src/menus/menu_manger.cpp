#include "menus/menu_manger.h"

#include "ads_services/ads_manager.h"
#include "ads_services/firebase_manager.h"
#include "ads_services/info_panel_texts.h"
#include "ads_services/network_priority.h"
#include "ads_services/reward_dispatch.h"
#include "progress/saved_keys.h"
#include "menus/audio_manger.h"
#include "menus/level_manger.h"
#include "menus/level_selection_move.h"
#include "menus/score_mang_ment.h"
#include "progress/progress.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace marksman {

using namespace platform;
using namespace info_texts;

Ref<MenuManger> MenuManger::instance;

void MenuManger::OnCreate() {
  instance = this;
  // A reward granted by the advertising layer while the menu is open shows here.
  RewardDispatch::menuInfoPanel = {Ref<Component>(this), [this](const std::string& title, const std::string& des) {
                                     ShowInfoPanel(title, des, coinsSprite);
                                   }};
  if (removeAdsButton.alive()) removeAdsButton->SetActive(Store().GetInt(keys::kRemoveAds) != 1);
}

void MenuManger::OnFrame() {
  // An AdMob reward waits in the manager's flag until a scene controller
  // grants it. Without a manager its kind is unknown, so it waits on.
  if (!AdsManager::giveReward.load(std::memory_order_acquire) || !AdsManager::Instance.alive()) return;
  if (AdsManager::TakePendingReward()) GiveReward();
}

void MenuManger::GiveReward() {
  // The same table the advertising manager uses for its own networks: coins
  // (with this panel, the coin display and the game's panel if alive), or the
  // game scene's skip and remove-ads steps, which need the game scene.
  RewardDispatch::Grant(AdsManager::Instance->currentRewardAdType);
}

void MenuManger::ClickSound() { AudioManger::Click(); }

void MenuManger::SetPanel(int index, bool active) {
  if (index < 0 || index >= static_cast<int>(ALL_Panel.size()) || !ALL_Panel[index].alive()) {
    LogWarning("MenuManger: no panel " + std::to_string(index) + " in ALL_Panel (" +
               std::to_string(ALL_Panel.size()) + " panels)");
    return;
  }
  ALL_Panel[index]->SetActive(active);
}

void MenuManger::ShowInfoPanel(const std::string& title, const std::string& des, const Sprite* icon) {
  if (titleText.alive()) titleText->SetText(title);
  if (descriptionText.alive()) descriptionText->SetText(des);
  if (iconImage.alive()) iconImage->sprite = icon;
  if (infoPanel.alive()) infoPanel->SetActive(true);
}

void MenuManger::ALL_Panel_Off() {
  for (auto& panel : ALL_Panel) {
    if (panel.alive()) panel->SetActive(false);
  }
}

void MenuManger::ALL_Panel_On() {
  for (auto& panel : ALL_Panel) {
    if (panel.alive()) panel->SetActive(true);
  }
}

void MenuManger::Play_Function() {
  ClickSound();
  ALL_Panel_Off();
  if (auto* mover = GetComponent<LevelSelectionMove>()) mover->SetmoveValue();
  const int level = Store().GetInt(keys::kLevel);
  // The unlock-all offer greets the player while the highest open level is
  // level 1, 3, 5 ... in the player's numbering, never once all are open.
  if (level != kLastLevel && level % 2 == 0) SetPanel(kUnlockAllOfferPanel, true);
  SetPanel(kLevelSelectionPanel, true);
}

void MenuManger::Exit_Function() {
  ClickSound();
  SetPanel(kExitPanel, true);
}

void MenuManger::Exit_Yes() { Engine::Current().device().Quit(); }

void MenuManger::Exit_No() {
  ClickSound();
  ALL_Panel_Off();
  SetPanel(kMainPanel, true);
}

void MenuManger::Setting_Function() {
  ClickSound();
  SetPanel(kSettingsPanel, true);
}

void MenuManger::Setting_off_Function() {
  ClickSound();
  ALL_Panel_Off();
  SetPanel(kMainPanel, true);
}

void MenuManger::LevelSelection_Back_Function() {
  ClickSound();
  ALL_Panel_Off();
  SetPanel(kMainPanel, true);
}

void MenuManger::Not_RemoveAds_Function() {
  ClickSound();
  ALL_Panel_Off();
  SetPanel(kMainPanel, true);
}

void MenuManger::Not_UnlockALll_Function() {
  ClickSound();
  ALL_Panel_Off();
  SetPanel(kLevelSelectionPanel, true);
}

void MenuManger::ShopOff_Function() {
  ClickSound();
  SetPanel(kShopPanel, false);
}

void MenuManger::Remove_Ads_Function() {
  progress::RemoveAdsForGood();
  ShowInfoPanel(kAdsRemovedTitle, kAdsRemovedMessage, purchaseSprite);
  if (removeAdsButton.alive()) removeAdsButton->SetActive(false);
}

void MenuManger::UnlockALll_Function() {
  ALL_Panel_Off();
  progress::UnlockAll();
  // The grid is labelled again as well as unlocked.
  LevelManger::once = false;
  if (auto* levels = GetComponent<LevelManger>()) levels->Level_Setting();
  SetPanel(kLevelSelectionPanel, true);
  ShowInfoPanel(kUnlockedTitle, kUnlockedMessage, purchaseSprite);
}

void MenuManger::Sound_Update() {
  if (!Sound.alive()) return;
  // Called every frame of a drag: the store commits once the finger lets go.
  Store().SetFloatCoalesced(keys::kSound, Sound->value());
  if (AudioManger::Instance.alive()) AudioManger::Instance->SoundSetting();
}

void MenuManger::Music_Update() {
  if (!Music.alive()) return;
  // Called every frame of a drag: the store commits once the finger lets go.
  Store().SetFloatCoalesced(keys::kMusic, Music->value());
  if (AudioManger::Instance.alive()) AudioManger::Instance->MusicSetting();
}

bool MenuManger::MenuAdsAllowed() {
  return FirebaseManager::Instance.alive() && FirebaseManager::Instance->isMenuAds.load();
}

void MenuManger::ShowInterstitial() {
  if (!MenuAdsAllowed()) return;
  if (AdsManager::Instance.alive()) AdsManager::Instance->ShowInterstitial();
}

void MenuManger::ShowRewarded() {
  if (!AdsManager::isNetConnected.load()) {
    ShowInfoPanel(kNoInternetTitle, kNoInternetMessage, noInternetSprite);
    return;
  }
  if (!AdsManager::Instance.alive()) {
    ShowInfoPanel(kNoAdTitle, kNoAdMessage, noAdAvailableSprite);
    return;
  }
  // No priority fetched (or a value the game does not know): no network is tried.
  if (NetworkPriority(CurrentAdsPriority()).empty()) return;
  if (auto network = FirstReadyRewardedNetwork()) {
    AdsManager::Instance->ShowRewardedVideoAd(*network);
    return;
  }
  ShowInfoPanel(kNoAdTitle, kNoAdMessage, noAdAvailableSprite);
}

void MenuManger::WatchAD() {
  ShowRewarded();
  if (rewardPopUp.alive() && rewardPopUp->activeInHierarchy()) rewardPopUp->SetActive(false);
}

void MenuManger::CheckInternet() {
  if (!AdsManager::isNetConnected.load()) ShowInfoPanel(kNoInternetTitle, kNoInternetMessage, noInternetSprite);
}

void MenuManger::GiveReward(int reward) {
  if (!progress::GrantCoins(reward, "shop")) return;
  ShowCoinsAdded(reward);
}

void MenuManger::ShowCoinsAdded(int reward) {
  if (auto* coins = GetComponent<ScoreMangMent>()) coins->ScoreShow();
  ShowInfoPanel(kCoinsTitle, CoinsMessage(reward), coinsSprite);
}

}  // namespace marksman
