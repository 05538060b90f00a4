// The AdMob client: banner views, interstitials, the shared rewarded-video
// service and rewarded interstitials.
//
// Threads: every event and callback of this client may fire on a thread other
// than the main thread (the sandbox: its worker thread). Handlers only set
// flags, log, and hold or drop ad objects; they never touch the scene.
// Operations may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/online/service_event.h"

namespace marksman::platform {

/// What a load request tells the network about the player: the game sends no
/// other targeting. Both flags off is a personalised request.
struct AdRequest {
  /// The player chose non-personalised advertisements (or has not chosen yet).
  bool nonPersonalized = false;
  /// The remote configuration marks the audience as under age: child-directed treatment.
  bool childDirected = false;
};

/// Where a banner view sits on the screen.
enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };
std::string_view ToString(AdPosition position);

/// A banner's size in density-independent pixels; `kFullWidth` spans the screen.
struct AdSize {
  enum class Kind { Banner, SmartBanner, MediumRectangle, AnchoredAdaptive };
  static constexpr int kFullWidth = -1;
  Kind kind = Kind::Banner;
  int width = 320;
  int height = 50;

  static AdSize Banner() { return {Kind::Banner, 320, 50}; }
  static AdSize SmartBanner() { return {Kind::SmartBanner, kFullWidth, 50}; }
  static AdSize MediumRectangle() { return {Kind::MediumRectangle, 300, 250}; }
  /// The anchored adaptive size for the current orientation at `width` (or full width).
  static AdSize CurrentOrientationAnchoredAdaptive(int width) { return {Kind::AnchoredAdaptive, width, 50}; }
};

/// What the client reports once initialised; the game does not examine it.
struct InitializationStatus {
  bool ready = true;
};

/// The reward an advertisement grants; the game does not examine it either.
struct AdReward {
  std::string type = "coins";
  double amount = 1.0;
};

class BannerView {
 public:
  virtual ~BannerView() = default;
  ServiceEvent<> OnAdLoaded;
  ServiceEvent<const std::string&> OnAdFailedToLoad;  ///< the failure's message

  /// Ends in OnAdLoaded or OnAdFailedToLoad; a loaded view is visible unless hidden.
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  /// Gone for good: no more events, nothing shown.
  virtual void Destroy() = 0;
  virtual void SetPosition(AdPosition position) = 0;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  ServiceEvent<> OnAdLoaded;
  ServiceEvent<const std::string&> OnAdFailedToLoad;
  ServiceEvent<> OnAdClosed;

  /// True while an interstitial is ready; false again once it has been shown.
  virtual bool IsLoaded() const = 0;
  virtual void LoadAd(const AdRequest& request) = 0;
  /// Shows the loaded interstitial; OnAdClosed follows when the player dismisses it.
  virtual void Show() = 0;
  virtual void Destroy() = 0;
};

/// The one rewarded-video service of the client.
class RewardBasedVideoAd {
 public:
  virtual ~RewardBasedVideoAd() = default;
  ServiceEvent<> OnAdLoaded;
  ServiceEvent<const std::string&> OnAdFailedToLoad;
  ServiceEvent<const AdReward&> OnAdRewarded;
  ServiceEvent<> OnAdClosed;

  virtual bool IsLoaded() const = 0;
  virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;
  /// OnAdRewarded when the player earned the reward, OnAdClosed when the video goes.
  virtual void Show() = 0;
};

class RewardedInterstitialAd {
 public:
  virtual ~RewardedInterstitialAd() = default;
  ServiceEvent<> OnAdFailedToPresentFullScreenContent;
  ServiceEvent<> OnAdDidPresentFullScreenContent;
  ServiceEvent<> OnAdDidDismissFullScreenContent;

  /// `earned` runs when the player earned the reward.
  virtual void Show(std::function<void(const AdReward&)> earned) = 0;
  virtual void Destroy() = 0;
};

class AdMobClient {
 public:
  virtual ~AdMobClient() = default;
  /// `done` is called once, when the client is ready.
  virtual void Initialize(std::function<void(const InitializationStatus&)> done) = 0;
  virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                       AdPosition position) = 0;
  virtual std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) = 0;
  /// The same service object for the whole run.
  virtual std::shared_ptr<RewardBasedVideoAd> RewardBasedVideo() = 0;
  /// `done` is called once, with the loaded ad and an empty error, or with no ad and the error.
  virtual void LoadRewardedInterstitialAd(
      const std::string& adUnitId, const AdRequest& request,
      std::function<void(std::shared_ptr<RewardedInterstitialAd> ad, const std::string& error)> done) = 0;
};

}  // namespace marksman::platform
