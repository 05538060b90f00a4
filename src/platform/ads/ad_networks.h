// The three advertising networks' clients as one engine service:
//
//   if (auto* ads = Engine::Current().GetService<AdNetworks>()) ads->admob()...
#pragma once

#include "platform/ads/admob_client.h"
#include "platform/ads/audience_network_client.h"
#include "platform/ads/unity_ads_client.h"
#include "platform/core/engine.h"

namespace marksman::platform {

class AdNetworks : public Service {
 public:
  virtual AdMobClient& admob() = 0;
  virtual AudienceNetworkClient& audienceNetwork() = 0;
  virtual UnityAdsClient& unityAds() = 0;
  /// The player's choices every later load of Facebook and Unity Ads carries;
  /// their loads take no request object, so they are set once here, as those
  /// networks' own privacy settings are. AdMob's loads carry their own request.
  virtual void SetRequestConfiguration(const AdRequest& request) = 0;
};

/// The running engine's ad networks, or nullptr when none were installed.
AdNetworks* Ads();

}  // namespace marksman::platform
