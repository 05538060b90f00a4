// The network priority: the remote `adsPriority` orders the three networks
// wherever the game picks one among several ready ones.
//
//   1: AdMob, Unity Ads, Facebook   2: Facebook, AdMob, Unity Ads
//   3: Unity Ads, AdMob, Facebook   any other value: none, no advertisement
//
// `ShowInterstitial` walks it over the interstitials; the rewarded-ad buttons
// of the menu and of the game scene walk it over the rewarded videos:
//
//   if (auto network = FirstReadyRewardedNetwork()) AdsManager::Instance->ShowRewardedVideoAd(*network);
#pragma once

#include <optional>
#include <span>

#include "ads_services/ad_types.h"

namespace marksman {

enum class AdNetwork { Admob, Unity, Facebook };

/// The networks in the order `adsPriority` gives; empty outside 1 to 3.
std::span<const AdNetwork> NetworkPriority(int adsPriority);

/// The remote `adsPriority`; 0 (no order) while the remote holder does not exist.
int CurrentAdsPriority();

/// The first network whose rewarded video is ready (`IsAdmobRewardedVideoLoaded`,
/// `IsUnityRewardedVideoLoaded`, `IsFacebookRewardedVideoLoaded`) in the remote
/// priority order; nothing when none is, the priority is outside 1 to 3, or the
/// manager or the remote holder does not exist. Main thread.
std::optional<RewardedAdnetwork> FirstReadyRewardedNetwork();

}  // namespace marksman
