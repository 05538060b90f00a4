// The advertising enumerations the screens share with the advertising manager.
#pragma once

#include <string_view>

namespace marksman {

/// Which AdMob banner kind the manager builds.
enum class BannerType { AdaptiveBanner = 0, SmartBanner = 1, NormalBanner = 2 };

/// The network `ShowInterstitialAd` shows on.
enum class InterstitialAdnetwork {
  AdmobInterstitial = 0,
  UnityInterstitial = 1,
  FacebookInterstitial = 2,
  UnityVideoOrAdmobInterstitial = 3,
};

/// The network `ShowRewardedVideoAd` shows on.
enum class RewardedAdnetwork {
  AdmobRewardedVideo = 0,
  AdmobRewardedInterstitial = 1,
  UnityRewardedVideo = 2,
  FacebookRewardedVideo = 3,
  UnityRewardedVideoOrAdmobRewardedVideoOrRewardedInterstitial = 4,
};

/// What the next completed rewarded advertisement grants.
enum class RewardAdType { FixedCoins = 0, DoubleCoins = 1, SkipLevel = 2, UnlockGun = 3, RemoveAds = 4, Revive = 5 };

std::string_view ToString(BannerType type);
std::string_view ToString(RewardAdType type);

}  // namespace marksman
