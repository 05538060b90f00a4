/*
 * Pays out a finished rewarded advertisement and tells the player about it. Grant picks a branch
 * by kind: coins are written to the progress first and the screens refreshed after, while a
 * skipped level and the remove-ads offer are left to the registered screen's callback. The targets
 * are static and outlive the scenes that fill them, so each is tested with alive() before its
 * call. Describe supplies the matching words for the advertisement itself.
 */
#include "ads_services/reward_dispatch.h"

#include "ads_services/info_panel_texts.h"
#include "progress/progress.h"

namespace marksman {

RewardDispatch::Target RewardDispatch::scoreShow;
RewardDispatch::PanelTarget RewardDispatch::menuInfoPanel;
RewardDispatch::PanelTarget RewardDispatch::gameInfoPanel;
RewardDispatch::Target RewardDispatch::skipLevel;
RewardDispatch::Target RewardDispatch::removeAdsOnWatchAds;

std::string_view ToString(BannerType type) {
  switch (type) {
    case BannerType::AdaptiveBanner: return "AdaptiveBanner";
    case BannerType::SmartBanner: return "SmartBanner";
    case BannerType::NormalBanner: return "NormalBanner";
  }
  // Reached only by a value outside the enum, such as one cast from an integer.
  return "AdaptiveBanner";
}

std::string_view ToString(RewardAdType type) {
  switch (type) {
    case RewardAdType::FixedCoins: return "FixedCoins";
    case RewardAdType::DoubleCoins: return "DoubleCoins";
    case RewardAdType::SkipLevel: return "SkipLevel";
    case RewardAdType::UnlockGun: return "UnlockGun";
    case RewardAdType::RemoveAds: return "RemoveAds";
    case RewardAdType::Revive: return "Revive";
  }
  return "FixedCoins";
}

const char* RewardDispatch::Describe(RewardAdType type) {
  // The amount is a literal in the text, so a changed kRewardCoins stops the build here instead of
  // promising the wrong number.
  static_assert(kRewardCoins == 50, "the coins text below says 50");
  switch (type) {
    case RewardAdType::FixedCoins: return "+50 COINS";
    case RewardAdType::SkipLevel: return "SKIP THIS LEVEL";
    case RewardAdType::RemoveAds: return "ONE OF 5 VIDEOS FOR A DAY WITHOUT ADS";
    case RewardAdType::DoubleCoins:
    case RewardAdType::UnlockGun:
    case RewardAdType::Revive: return "NO REWARD";
  }
  return "NO REWARD";
}

void RewardDispatch::Grant(RewardAdType type) {
  switch (type) {
    case RewardAdType::FixedCoins: {
      // Added before any screen is called, so a display that reads the total finds the new sum,
      // and the coins count even when no screen is alive.
      progress::GrantCoins(kRewardCoins, "reward");
      if (scoreShow.alive()) scoreShow.call();
      const std::string description = info_texts::CoinsMessage(kRewardCoins);
      if (menuInfoPanel.alive()) menuInfoPanel.call(info_texts::kCoinsTitle, description);
      if (gameInfoPanel.alive()) gameInfoPanel.call(info_texts::kCoinsTitle, description);
      return;
    }
    case RewardAdType::SkipLevel:
      if (skipLevel.alive()) skipLevel.call();
      return;
    case RewardAdType::RemoveAds:
      if (removeAdsOnWatchAds.alive()) removeAdsOnWatchAds.call();
      return;
    case RewardAdType::DoubleCoins:
    case RewardAdType::UnlockGun:
    case RewardAdType::Revive:
      // These kinds grant nothing yet.
      return;
  }
}

void RewardDispatch::Reset() {
  scoreShow = {};
  menuInfoPanel = {};
  gameInfoPanel = {};
  skipLevel = {};
  removeAdsOnWatchAds = {};
}

}  // namespace marksman
