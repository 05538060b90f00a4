// The reward dispatch: what a completed rewarded advertisement grants, by
// `RewardAdType`, and the screens it reaches.
//
// The advertising manager grants Facebook and Unity Ads rewards on the spot;
// AdMob rewards wait in `AdsManager::giveReward` until a scene controller
// (`MenuManger`, `GUIManager`, `GameManager`) takes the flag in its every-frame
// hook and runs the same table:
//
//   if (AdsManager::TakePendingReward() && AdsManager::Instance.alive())
//     RewardDispatch::Grant(AdsManager::Instance->currentRewardAdType);
//
// The screens a grant reaches register themselves here when they come alive,
// with the component that answers for them; a grant skips a screen whose
// component no longer exists.
#pragma once

#include <functional>
#include <string>

#include "ads_services/ad_types.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace marksman {

class RewardDispatch {
 public:
  /// Coins a `FixedCoins` reward adds to "Total_Score".
  static constexpr int kRewardCoins = 50;

  struct Target {
    platform::Ref<platform::Component> owner;
    std::function<void()> call;
    bool alive() const { return owner.alive() && static_cast<bool>(call); }
  };
  struct PanelTarget {
    platform::Ref<platform::Component> owner;
    /// Shows the information panel with this title and description and the screen's own coins icon.
    std::function<void(const std::string& title, const std::string& description)> call;
    bool alive() const { return owner.alive() && static_cast<bool>(call); }
  };

  /// `ScoreShow` of the coin display `ScoreMangMent`.
  static Target scoreShow;
  /// `ShowInfoPanel` of the menu controller `MenuManger`, with its `coinsSprite`.
  static PanelTarget menuInfoPanel;
  /// `ShowInfoPanel` of the game-scene controller `GameManager`, with its `coinsSprite`.
  static PanelTarget gameInfoPanel;
  /// `Skip_Level` of the screen controller `GUIManager`.
  static Target skipLevel;
  /// `RemoveAdsOnWatchAds` of the screen controller `GUIManager`.
  static Target removeAdsOnWatchAds;

  /// What a reward of `type` gives, as a rewarded advertisement tells the
  /// player before and after the watch ("+50 COINS"); "NO REWARD" for kinds that grant nothing.
  static const char* Describe(RewardAdType type);
  /// Grants one reward of `type` (main thread).
  static void Grant(RewardAdType type);
  /// Forgets every registered screen (tests).
  static void Reset();
};

}  // namespace marksman
