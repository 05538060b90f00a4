/*
 * Maps the remote priority number to a fixed order of networks and walks that order, asking the
 * advertising manager about each network until one has a rewarded video loaded.
 */
#include "ads_services/network_priority.h"

#include <array>

#include "ads_services/ads_manager.h"
#include "ads_services/firebase_manager.h"

namespace marksman {

namespace {
constexpr std::array<AdNetwork, 3> kAdmobFirst{AdNetwork::Admob, AdNetwork::Unity, AdNetwork::Facebook};
constexpr std::array<AdNetwork, 3> kFacebookFirst{AdNetwork::Facebook, AdNetwork::Admob, AdNetwork::Unity};
constexpr std::array<AdNetwork, 3> kUnityFirst{AdNetwork::Unity, AdNetwork::Admob, AdNetwork::Facebook};
}  // namespace

// The returned span points into the constant arrays above, so it stays valid after the call and
// nothing is copied.
std::span<const AdNetwork> NetworkPriority(int adsPriority) {
  switch (adsPriority) {
    case 1: return kAdmobFirst;
    case 2: return kFacebookFirst;
    case 3: return kUnityFirst;
    default: return {};
  }
}

int CurrentAdsPriority() { return FirebaseManager::Instance.alive() ? FirebaseManager::Instance->adsPriority.load() : 0; }

std::optional<RewardedAdnetwork> FirstReadyRewardedNetwork() {
  if (!AdsManager::Instance.alive()) return std::nullopt;
  AdsManager& ads = *AdsManager::Instance;
  // With priority 2 and only AdMob and Unity Ads loaded, Facebook is asked first and passed over,
  // and AdMob is returned. An empty order skips the loop.
  for (AdNetwork network : NetworkPriority(CurrentAdsPriority())) {
    switch (network) {
      case AdNetwork::Admob:
        if (ads.IsAdmobRewardedVideoLoaded()) return RewardedAdnetwork::AdmobRewardedVideo;
        break;
      case AdNetwork::Unity:
        if (ads.IsUnityRewardedVideoLoaded()) return RewardedAdnetwork::UnityRewardedVideo;
        break;
      case AdNetwork::Facebook:
        if (ads.IsFacebookRewardedVideoLoaded()) return RewardedAdnetwork::FacebookRewardedVideo;
        break;
    }
  }
  return std::nullopt;
}

}  // namespace marksman
