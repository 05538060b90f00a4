// The Facebook Audience Network client: banner views, interstitials and
// rewarded videos.
//
// Threads: every event of this client is delivered on the main thread (the
// sandbox posts them to the engine's main-thread queue), since the game's
// handlers build the next ad and register it with a scene object. Operations
// are called on the main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/online/service_event.h"

namespace marksman::platform {

class GameObject;

enum class FbAdSize { BannerHeight50, RectangleHeight250 };
enum class FbAdPosition { Top, Bottom };

/// Ties an ad to the scene object that owns it; the client talks to the game through it.
class FbAdObject {
 public:
  virtual ~FbAdObject() = default;
  virtual void Register(GameObject& owner) = 0;
};

class FbAdView : public FbAdObject {
 public:
  ServiceEvent<> AdViewDidLoad;
  ServiceEvent<const std::string&> AdViewDidFailWithError;

  virtual void LoadAd() = 0;
  /// Visible at that position once loaded.
  virtual void Show(FbAdPosition position) = 0;
  /// Removed and released: no more events.
  virtual void Dispose() = 0;
};

class FbInterstitialAd : public FbAdObject {
 public:
  ServiceEvent<> InterstitialAdDidLoad;
  ServiceEvent<const std::string&> InterstitialAdDidFailWithError;
  ServiceEvent<> InterstitialAdDidClose;
  /// The ad's screen went away; after a normal close this follows the close.
  ServiceEvent<> InterstitialAdActivityDestroyed;

  virtual void LoadAd() = 0;
  virtual bool IsValid() const = 0;
  /// False when nothing is loaded.
  virtual bool Show() = 0;
  virtual void Dispose() = 0;
};

class FbRewardedVideoAd : public FbAdObject {
 public:
  ServiceEvent<> RewardedVideoAdDidLoad;
  ServiceEvent<const std::string&> RewardedVideoAdDidFailWithError;
  ServiceEvent<> RewardedVideoAdDidClose;
  ServiceEvent<> RewardedVideoAdActivityDestroyed;
  /// The video was watched to the end.
  ServiceEvent<> RewardedVideoAdComplete;

  virtual void LoadAd() = 0;
  virtual bool IsValid() const = 0;
  virtual bool Show() = 0;
  virtual void Dispose() = 0;
};

class AudienceNetworkClient {
 public:
  virtual ~AudienceNetworkClient() = default;
  virtual void Initialize() = 0;
  /// Turns true some time after Initialize.
  virtual bool IsInitialized() const = 0;
  virtual std::shared_ptr<FbAdView> CreateAdView(const std::string& placementId, FbAdSize size) = 0;
  virtual std::shared_ptr<FbInterstitialAd> CreateInterstitialAd(const std::string& placementId) = 0;
  virtual std::shared_ptr<FbRewardedVideoAd> CreateRewardedVideoAd(const std::string& placementId) = 0;
};

}  // namespace marksman::platform
