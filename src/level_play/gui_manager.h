// The screens of "MainScene": score bar and text, the row of bullet icons,
// the hit-score popup, pause, success and failure screens with their sounds,
// the remove-ads offer, and the buttons that leave a finished level. Shares
// its object with the level director (Manger).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

namespace marksman {

class Manger;

class GUIManager : public platform::Component {
 public:
  static platform::Ref<GUIManager> Instance;
  /// Coins the locked gun of the game screen costs.
  static constexpr int kLockedGunPrice = 200;
  /// Leaving the success screen for the menu steps to the next level only below this index.
  static constexpr int kHomeStepsLevelBelow = 50;

  // Scene values, in declaration order.
  platform::Ref<platform::Image> Gun_Open;
  platform::Ref<platform::Image> Gun_Close;
  platform::Ref<platform::Image> Lock_Gun;
  platform::Ref<platform::Image> Success_UI;
  platform::Ref<platform::Image> Fail_UI;
  platform::Ref<platform::Image> Pause_UI;
  /// One icon per try, left to right; an icon's first child is its full-bullet mark.
  std::vector<platform::Ref<platform::Image>> Bullet_Icon;
  platform::Ref<platform::Image> Score_bar;
  platform::Ref<platform::GameObject> ControlBlock;
  /// The hit-score popup; its first child carries the label.
  platform::Ref<platform::GameObject> Hit_Score;
  platform::Ref<platform::GameObject> Score_bar_P;
  platform::Ref<platform::GameObject> Hit_Score_p;
  platform::Ref<platform::Slider> score_Slider;
  platform::Ref<platform::Text> scoreText;
  platform::Ref<platform::AudioSource> GamePlayAudio;
  platform::Ref<platform::AudioSource> failAndWinAudioSource;
  platform::Ref<platform::AudioSource> PlayerWeaponsAudio;
  platform::Ref<platform::AudioSource> PlayerAudio;
  platform::AudioClipPtr FailAudio;
  platform::AudioClipPtr CompleteAudio;
  platform::AudioClipPtr GamePlayBG;
  /// Plays the interface click (pause, resume, home); the scene set-up hands it the
  /// audio settings' click, which lives with the menu's components.
  std::function<void()> clickSound;
  platform::Ref<platform::GameObject> removeAdsPanel;
  platform::Ref<platform::Text> noOfAdsLeftText;
  platform::Ref<Manger> manger;
  platform::Ref<platform::GameObject> loadingPanel;
  platform::Ref<platform::GameObject> controlBlocker;
  platform::Ref<platform::GameObject> loadingAdPanel;

  void OnStart() override;
  void OnFrame() override;

  // Called by the level director.
  void show_Score(int Score);
  void use_Bullet(int LeftTry);
  void bullet_Try_Setting();
  void Score_Update(int Current_Score, int Total_Score);
  void Success_Fun();
  void Fail_Fun();
  /// The hit-score popup's label (the first child of Hit_Score).
  void SetHitScoreText(const std::string& text);

  // Bound to the screens' buttons.
  void controll_On_Star();
  void controll_Off_Star();
  void Pause_Function();
  void Resume_Function();
  void ShowInterstitial();
  void CloseButton();
  void RemoveAdsOnWatchAds();
  void Skip_Level();
  void Next_Level();
  void Restart();
  void Home();
  void Home_Success();
  void Gun_Open_Fun();
  void Gun_Close_Fun();
  void Gun_Lock_Fun();

  bool adShowed = false;

 private:
  void GiveReward();
  platform::Routine BlockControl();
  platform::Routine BlockControls();
  /// Waits under the advertisement notice and asks for one interstitial, when
  /// advertisements are on and the device is online (both result routines).
  platform::Routine AdvertisementBreak();
  void OpenSuccessScreen(bool fromCloseButton);
  void LogLevelEvent(const char* what) const;
  /// Logs "Level_N_<what>" unless this attempt's outcome was logged already.
  void LogOutcome(const char* what);
  /// Books a won level: the points not yet booked as coins, and once the next level.
  void BookWin();
  /// Plays the success sound once per level, where the result sounds are on.
  void PlayWinJingle();
  int LevelNumber() const;

  bool outcomeLogged_ = false;
  bool unlockBooked_ = false;
  bool winHeard_ = false;  ///< the success jingle has played for this level
  int coinsBooked_ = 0;
};

}  // namespace marksman
