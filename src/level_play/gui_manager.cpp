#include "level_play/gui_manager.h"

#include <algorithm>

#include "ads_services/ads_manager.h"
#include "ads_services/firebase_manager.h"
#include "ads_services/info_panel_texts.h"
#include "ads_services/reward_dispatch.h"
#include "level_play/game_manager.h"
#include "level_play/manger.h"
#include "level_play/success_rewards.h"
#include "progress/progress.h"
#include "progress/saved_keys.h"

namespace marksman {

using namespace platform;

Ref<GUIManager> GUIManager::Instance;

namespace {
void SetActive(const Ref<GameObject>& o, bool on) {
  if (o) o->SetActive(on);
}
template <class T>
void SetActive(const Ref<T>& c, bool on) {
  if (c) c->gameObject().SetActive(on);
}
template <class T>
bool IsActive(const Ref<T>& c) {
  return c && c->gameObject().activeSelf();
}
bool AdsOn() { return !progress::AdsOff(); }
}  // namespace

int GUIManager::LevelNumber() const { return Manger::Level_No + 1; }

void GUIManager::LogOutcome(const char* what) {
  // The director reports a decided level once per hit report (a shotgun's
  // pellets, a late miss), and the success screen can open from the offer's
  // close button: the outcome reaches analytics once per attempt.
  if (outcomeLogged_) return;
  outcomeLogged_ = true;
  LogLevelEvent(what);
}

void GUIManager::BookWin() {
  // Coins are booked as the points stand; points that arrive before the
  // success screen opens are booked then, so no point is booked twice.
  if (LevelManager* record = manger ? &manger->Record() : nullptr; record && record->C_Score > coinsBooked_) {
    progress::GrantCoins(record->C_Score - coinsBooked_, "level won");
    coinsBooked_ = record->C_Score;
  }
  if (unlockBooked_) return;
  unlockBooked_ = true;
  progress::UnlockNext(Manger::Level_No);
  if (manger) progress::KeepBestStars(Manger::Level_No, SuccessRewards::StarsFor(GameManager::BULLETSLeft, manger->Record().L_Try_No));
}

void GUIManager::LogLevelEvent(const char* what) const {
  if (FirebaseManager::Instance.alive()) {
    FirebaseManager::Instance->LogCustomEvent("Level_" + std::to_string(LevelNumber()) + "_" + what);
  }
}

void GUIManager::OnStart() {
  if (GamePlayAudio) {
    GamePlayAudio->SetClip(GamePlayBG);
    GamePlayAudio->Play();
  }
  if (Store().HasKey(keys::kMusic)) {
    const float m = Store().GetFloat(keys::kMusic);
    if (GamePlayAudio) {
      if (m >= 0.3f) {
        GamePlayAudio->SetVolume(m - 0.2f);
      } else if (m >= 0.025f) {
        GamePlayAudio->SetVolume(0.1f);
      }
    }
    if (PlayerWeaponsAudio) PlayerWeaponsAudio->SetVolume(m);
    if (PlayerAudio) PlayerAudio->SetVolume(m);
  } else if (GamePlayAudio) {
    GamePlayAudio->SetVolume(0.7f);
  }
  adShowed = false;
  outcomeLogged_ = false;
  unlockBooked_ = false;
  winHeard_ = false;
  coinsBooked_ = 0;
  Instance = this;
  controll_On_Star();
  bullet_Try_Setting();
  LogLevelEvent("Started");
  manger = GetComponent<Manger>();
  failAndWinAudioSource = GetComponent<AudioSource>();
  if (Store().HasKey(keys::kMusic) && Store().GetFloat(keys::kMusic) <= 0.0f && failAndWinAudioSource) {
    failAndWinAudioSource->SetEnabled(false);
  }
  RewardDispatch::skipLevel = {Ref<Component>(this), [this] { Skip_Level(); }};
  RewardDispatch::removeAdsOnWatchAds = {Ref<Component>(this), [this] { RemoveAdsOnWatchAds(); }};
}

void GUIManager::OnFrame() {
  // A reward that arrived from an advertising network's callback is granted
  // here or by the firing control, whichever looks first this frame.
  if (AdsManager::TakePendingReward()) GiveReward();
}

void GUIManager::GiveReward() {
  if (!AdsManager::Instance.alive()) return;
  RewardDispatch::Grant(AdsManager::Instance->currentRewardAdType);
}

void GUIManager::show_Score(int Score) {
  if (scoreText) scoreText->SetText("0/" + std::to_string(Score));
}

void GUIManager::use_Bullet(int LeftTry) {
  if (LeftTry < 0 || static_cast<std::size_t>(LeftTry) >= Bullet_Icon.size()) return;
  const Ref<Image>& icon = Bullet_Icon[static_cast<std::size_t>(LeftTry)];
  if (!icon) return;
  if (GameObject* mark = icon->gameObject().Child(0)) mark->SetActive(false);
}

void GUIManager::bullet_Try_Setting() {
  for (const Ref<Image>& icon : Bullet_Icon) SetActive(icon, false);
  const int tries = manger ? manger->Record().L_Try_No : (GetComponent<Manger>() ? GetComponent<Manger>()->Record().L_Try_No : 0);
  for (int i = 0; i < tries && static_cast<std::size_t>(i) < Bullet_Icon.size(); ++i) {
    SetActive(Bullet_Icon[static_cast<std::size_t>(i)], true);
  }
}

void GUIManager::Score_Update(int Current_Score, int Total_Score) {
  if (score_Slider) {
    score_Slider->SetMaxValue(static_cast<float>(Total_Score));
    score_Slider->SetValue(static_cast<float>(Current_Score));
  }
  if (scoreText) scoreText->SetText(std::to_string(Current_Score) + "/" + std::to_string(Total_Score));
  // The small bar shows the way to the target: empty at the start, full once
  // the target is reached (a target of 0 or less counts as reached).
  if (Score_bar) {
    const float progress = Total_Score > 0 ? static_cast<float>(Current_Score) / static_cast<float>(Total_Score) : 1.0f;
    Score_bar->SetFillAmount(std::clamp(progress, 0.0f, 1.0f));
  }
}

void GUIManager::SetHitScoreText(const std::string& text) {
  if (!Hit_Score) return;
  GameObject* label = Hit_Score->Child(0);
  if (!label) return;
  if (Text* t = label->GetComponent<Text>()) t->SetText(text);
}

void GUIManager::controll_On_Star() {
  SetActive(Score_bar_P, true);
  SetActive(ControlBlock, false);
  SetActive(score_Slider, true);
  SetActive(Hit_Score_p, false);
}

void GUIManager::controll_Off_Star() {
  SetActive(Score_bar_P, false);
  SetActive(ControlBlock, true);
  SetActive(score_Slider, false);
  SetActive(Hit_Score_p, false);
}

void GUIManager::Pause_Function() {
  if (clickSound) clickSound();
  SetActive(Pause_UI, true);
  Time::SetScale(0.0f);
}

void GUIManager::Resume_Function() {
  Time::SetScale(1.0f);
  if (clickSound) clickSound();
  SetActive(Pause_UI, false);
}

void GUIManager::ShowInterstitial() {
  if (AdsManager::Instance.alive()) AdsManager::Instance->ShowInterstitial();
}

void GUIManager::Success_Fun() {
  // The win is booked as soon as it is decided: a player who quits on the
  // remove-ads offer keeps the coins and the next level.
  BookWin();
  // And heard at once: the advertisement notice, an advertisement and the
  // remove-ads offer may all come before the success screen.
  PlayWinJingle();
  StartRoutine("BlockControl", BlockControl());
  LogOutcome("Completed");
}

void GUIManager::PlayWinJingle() {
  if (winHeard_ || !failAndWinAudioSource || !failAndWinAudioSource->IsActiveAndEnabled()) return;
  winHeard_ = true;
  failAndWinAudioSource->PlayOneShot(CompleteAudio);
}

void GUIManager::Fail_Fun() {
  StartRoutine("BlockControls", BlockControls());
  LogOutcome("Failed");
}

Routine GUIManager::AdvertisementBreak() {
  if (!AdsOn() || !AdsManager::isNetConnected.load()) co_return;
  SetActive(loadingAdPanel, true);
  co_await WaitSeconds{1.5f};
  SetActive(loadingAdPanel, false);
  SetActive(controlBlocker, true);
  if (!adShowed) {
    ShowInterstitial();
    adShowed = true;
  }
  SetActive(controlBlocker, false);
}

Routine GUIManager::BlockControl() {
  if (GamePlayAudio) GamePlayAudio->Stop();
  co_await AdvertisementBreak();
  if (Manger::Level_No >= 4 && Manger::Level_No % 2 == 0 && AdsOn()) {
    if (noOfAdsLeftText) noOfAdsLeftText->SetText(std::to_string(Store().GetInt(keys::kWatchAds)) + "/5");
    SetActive(removeAdsPanel, true);
    co_return;
  }
  OpenSuccessScreen(false);
}

Routine GUIManager::BlockControls() {
  if (GamePlayAudio) GamePlayAudio->Stop();
  co_await AdvertisementBreak();
  if (failAndWinAudioSource && failAndWinAudioSource->IsActiveAndEnabled()) failAndWinAudioSource->PlayOneShot(FailAudio);
  SetActive(ControlBlock, true);
  Time::SetScale(0.0f);
  SetActive(Fail_UI, true);
}

void GUIManager::OpenSuccessScreen(bool fromCloseButton) {
  if (IsActive(Success_UI)) return;
  SetActive(ControlBlock, true);
  BookWin();
  SetActive(removeAdsPanel, false);
  SetActive(Success_UI, true);
  PlayWinJingle();  // once per level: mostly it played when the win was decided
  Time::SetScale(0.0f);
  if (fromCloseButton) LogOutcome("Completed");
}

void GUIManager::CloseButton() { OpenSuccessScreen(true); }

void GUIManager::RemoveAdsOnWatchAds() {
  if (!Store().HasKey(keys::kWatchAds)) Store().SetInt(keys::kWatchAds, 0);
  const int a = Store().GetInt(keys::kWatchAds);
  if (a <= 3) {
    Store().SetInt(keys::kWatchAds, a + 1);
    if (noOfAdsLeftText) noOfAdsLeftText->SetText(std::to_string(a + 1) + "/5");
  } else if (a == 4) {
    Store().SetInt(keys::kWatchAds, 4);
    if (AdsManager::Instance.alive()) {
      AdsManager::Instance->SaveDate();
      AdsManager::Instance->HideBanner();
    }
    AdsManager::isAdsRemovedByReward = true;
    SetActive(removeAdsPanel, false);
    Log("Ads Are Removed For 24 Hours");
    CloseButton();
    if (RewardDispatch::gameInfoPanel.alive()) {
      RewardDispatch::gameInfoPanel.call(info_texts::kAdsRemovedTitle, info_texts::kAdsRemovedForADayMessage);
    }
    if (FirebaseManager::Instance.alive()) FirebaseManager::Instance->LogCustomEvent("Removed_Ads_24_Hours_FreeMode");
  }
}

void GUIManager::Skip_Level() {
  SetActive(Fail_UI, false);
  // The next level opens when this one was the newest; the player moves on
  // either way, except from the newest level once every level is open.
  const bool newest = Manger::Level_No == progress::UnlockedLevel();
  if (progress::UnlockNext(Manger::Level_No) || !newest) Manger::Level_No += 1;
  SetActive(loadingPanel, true);
}

void GUIManager::Next_Level() {
  if (Manger::Level_No < kLastLevel) {
    Manger::Level_No += 1;
    Time::SetScale(0.0f);
    Scenes().LoadScene(Scenes().ActiveBuildIndex());
  } else {
    Time::SetScale(0.0f);
    Scenes().LoadScene("MainMenu");
  }
}

void GUIManager::Restart() { Scenes().LoadScene(Scenes().ActiveBuildIndex()); }

void GUIManager::Home() {
  if (clickSound) clickSound();
  Time::SetScale(0.0f);
  Scenes().LoadScene("MainMenu");
}

void GUIManager::Home_Success() {
  if (clickSound) clickSound();
  if (Manger::Level_No < kHomeStepsLevelBelow) {
    progress::UnlockNext(Manger::Level_No, kHomeStepsLevelBelow);
    Manger::Level_No += 1;
  }
  Time::SetScale(0.0f);
  Scenes().LoadScene("MainMenu");
}

void GUIManager::Gun_Open_Fun() {
  SetActive(Gun_Close, true);
  SetActive(Gun_Open, false);
}

void GUIManager::Gun_Close_Fun() {
  SetActive(Gun_Open, true);
  SetActive(Gun_Close, false);
}

void GUIManager::Gun_Lock_Fun() {
  Log("Coin" + std::to_string(progress::Coins()));
  if (progress::SpendCoins(kLockedGunPrice, "locked gun")) SetActive(Lock_Gun, false);
}

}  // namespace marksman
