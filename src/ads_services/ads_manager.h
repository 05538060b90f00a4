// AdsManager: the one component through which the game reaches its three
// advertising networks (AdMob, Facebook Audience Network, Unity Ads).
//
// It sits on a scene object of "MainMenu", survives every scene change and is
// reached through `Instance`. On start it waits for the remote configuration
// (FirebaseManager) to enable each network, initialises it and schedules
// background loaders that keep every ad kind ready every `timeToLoadAds`
// seconds. Banners (ads_manager_banners.cpp), interstitials
// (ads_manager_interstitials.cpp) and rewarded advertisements with their
// reward dispatch (ads_manager_rewarded.cpp) are parts of the same class.
//
// Threads: the manager's own work runs on the main thread. AdMob's events and
// Unity Ads' load callbacks arrive on a worker thread and only set flags, log
// and hold or drop ad objects, which is why every flag is an atomic bool;
// Facebook's events and Unity Ads' show-complete callback arrive on the main
// thread and may grant rewards and build the next ad.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ads_services/ad_types.h"
#include "platform/ads/ad_networks.h"
#include "progress/progress.h"
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/device/device_info.h"
#include "platform/online/service_event.h"

namespace marksman {

class AdsManager final : public platform::Component,
                         public platform::UnityAdsInitializationListener,
                         public platform::UnityAdsLoadListener,
                         public platform::UnityAdsShowListener {
 public:
  // ------------------------------------------------------------ statics
  /// The one live manager.
  static platform::Ref<AdsManager> Instance;
  /// Advertisements removed for good ("RemoveAds" = 1); the shop sets it true.
  static inline std::atomic<bool>& isAdsRemoved = progress::adsRemoved;
  /// The 24-hour ad-free period is running.
  static inline std::atomic<bool>& isAdsRemovedByReward = progress::adsRemovedByReward;
  /// The device reports the internet reachable; refreshed every frame.
  static std::atomic<bool> isNetConnected;
  /// An AdMob reward waits to be granted by a scene controller (see TakePendingReward).
  static inline std::atomic<bool>& giveReward = progress::rewardWaiting;

  /// Takes a waiting reward the one way every screen does: only while a
  /// manager is alive is `giveReward` lowered; says whether it was raised.
  static bool TakePendingReward() { return progress::TakeWaitingReward(Instance.alive()); }
  /// Puts the statics back to their start values (tests).
  static void ResetStatics();

  // ------------------------------------------------------------ fields, in declaration order
  std::string admobAppId;
  std::string admobAdaptiveBannerId;
  std::string admobNormalBannerId;
  std::string admobSmartBannerId;
  bool useMediumRectBanner = false;
  std::string admobMediumRectBannerId;
  /// Native and app-open advertisements are not offered: these switches only log.
  bool useNativeAd = false;
  std::string admobNativeId;
  bool useAppOpenAd = false;
  std::string admobAppOpenId;
  std::string admobInterstitialId;
  std::string admobRewardedVideoId;
  bool useRewardedInterstitialAd = false;
  std::string admobRewardedInterstitialId;
  BannerType selectedBannerType = BannerType::AdaptiveBanner;
  platform::AdPosition selectedBannerPosition = platform::AdPosition::Top;
  /// What the next rewarded advertisement grants; set by the reward buttons.
  RewardAdType currentRewardAdType = RewardAdType::FixedCoins;

  std::shared_ptr<platform::BannerView> bannerAd;
  /// Read by the medium rectangle's loaded event on the worker thread.
  std::atomic<std::shared_ptr<platform::BannerView>> mediumBannerAd;
  std::shared_ptr<platform::InterstitialAd> admobInterstitialAd;
  std::shared_ptr<platform::RewardBasedVideoAd> rewardVideoAd;
  /// Held and dropped by AdMob events on the worker thread.
  std::atomic<std::shared_ptr<platform::RewardedInterstitialAd>> rewardedInterstitialAd;
  std::atomic<bool> isBannerLoaded{false};
  std::atomic<bool> isMediumBannerLoaded{false};
  std::atomic<bool> isMediumBannerShowing{false};
  std::atomic<bool> isRewardedInterstitialLoaded{false};
  std::atomic<bool> isNativeLoaded{false};

  std::string fbBannerId;
  bool useFbMediumRect = false;
  std::string fbMediumRectBannerId;
  std::string fbInterstitialId;
  std::string fbRewardedVideoId;
  std::shared_ptr<platform::FbAdView> fbBannerAd;
  std::shared_ptr<platform::FbAdView> fbMediumRectBannerAd;
  std::shared_ptr<platform::FbInterstitialAd> fbInterstitialAd;
  std::shared_ptr<platform::FbRewardedVideoAd> fbRewardedVideoAd;
  std::atomic<bool> isFbBannerLoaded{false};
  std::atomic<bool> isFbMediumRectBannerLoaded{false};
  std::atomic<bool> isFbInterstitialLoaded{false};
  /// The Facebook interstitial was closed normally (tells a close from an activity destroyed).
  std::atomic<bool> isFbInterstititalClosed{false};
  std::atomic<bool> isFbRewardedLoaded{false};
  std::atomic<bool> isFbRewardedClosed{false};

  /// Unity Ads game identifier; empty leaves Unity Ads uninitialised.
  std::string UnityAdId;
  std::string unityInterstitialId = "Android_Interstitial";
  std::string unityRewardedId = "Android_Rewarded";
  std::atomic<bool> isUnityInterstitialReady{false};
  std::atomic<bool> isUnityRewardedReady{false};

  /// Seconds between two runs of every background loader, at least 1.
  int timeToLoadAds = 3;
  /// Use the public AdMob sample ad units.
  bool testMode = false;
  /// The AdMob client finished initialising (set on its thread, release).
  std::atomic<bool> isAdsInitialized{false};
  std::atomic<bool> isLoadingAdmobBanner{false};
  std::atomic<bool> isAdmobRectBannerLoading{false};
  std::atomic<bool> isLoadingAdmobInterstitial{false};
  std::atomic<bool> IsAdmobInterstitialClose{false};
  std::atomic<bool> isLoadingAdmobRewarded{false};
  std::atomic<bool> isFbBannerLoading{false};
  std::atomic<bool> isFbMediumRectBannerLoading{false};
  std::atomic<bool> isLoadingFacebookInterstitial{false};
  std::atomic<bool> IsFBInterstitailClosed{false};
  std::atomic<bool> isFbRewardedLoading{false};
  std::atomic<bool> isUnityInterstitialLoading{false};
  std::atomic<bool> isUnityRewardedLoading{false};
  std::atomic<bool> IsUnityInterstitialClose{false};
  std::atomic<bool> isFbMediumRectShowing{false};
  /// A network is ready to start but the player has not made the advertising
  /// choice yet: nothing is requested, and the consent dialog asks (main thread).
  bool isWaitingForConsent = false;

  // ------------------------------------------------------------ hooks
  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDestroy() override;

  // ------------------------------------------------------------ core
  /// Stores the device's local date and time as the start of the 24-hour ad-free period.
  void SaveDate();
  /// An interstitial is ready on some network (false while advertisements are removed).
  bool IsAdsLoaded();
  /// An interstitial went away and no new one has loaded or started loading since.
  bool IsAdsShowed();
  void InitializeUnityAds();
  platform::Routine InitializeAdmobAds();
  platform::Routine InitializeFacebookAds();
  platform::Routine LoadUnityAds();
  void OnInitializationComplete() override;
  void OnInitializationFailed(platform::UnityAdsInitializationError error, const std::string& message) override;

  // ------------------------------------------------------------ banners
  void InitialzeAdmobBannerAd();
  void LoadBannerAd();
  void ShowBanner();
  void HideBanner();
  void DestroyBanner();
  /// Waits until the banner has loaded, then moves it; start it as a routine of the manager.
  platform::Routine ChangeBannerPosition(platform::AdPosition position);
  void InitialzeAdmobMediumRectBannerAd();
  void ShowMediumRectBanner();
  void HideMediumRectBanner();
  void DestroyMediumRectBanner();
  bool IsMediumRectBannerLoaded();
  void ChangeMediumRectBannerPosition(platform::AdPosition position);
  void ShowFacebookBanner();
  void HideFacebookBanner();
  void ShowFacebookMediumRectBanner();
  void HideFacebookMediumRectBanner();
  bool IsFacebookMediumRectBannerShowing();

  // ------------------------------------------------------------ interstitials
  /// Shows one interstitial on the first ready network in the remote priority order.
  void ShowInterstitial();
  void ShowInterstitialAd(InterstitialAdnetwork network);
  bool IsAdmobInterstitialLoaded();
  bool IsUnityInterstitialLoaded();
  bool IsFacebookInterstitialLoaded();
  void InitializeAdmobInterstitialAd();
  void LoadAndRequestInterstitial();
  void InitializeAndLoadFacebookInterstitialAd();
  void LoadUnityInterstitialAd();
  void OnUnityAdsAdLoaded(const std::string& adUnitId) override;
  void OnUnityAdsFailedToLoad(const std::string& adUnitId, platform::UnityAdsLoadError error,
                              const std::string& message) override;
  void OnUnityAdsShowFailure(const std::string& adUnitId, platform::UnityAdsShowError error,
                             const std::string& message) override;
  void OnUnityAdsShowStart(const std::string& adUnitId) override;
  void OnUnityAdsShowClick(const std::string& adUnitId) override;
  void OnUnityAdsShowComplete(const std::string& adUnitId, platform::UnityAdsShowCompletionState state) override;

  // ------------------------------------------------------------ rewarded
  /// Shows a rewarded advertisement on that network if one is ready there.
  void ShowRewardedVideoAd(RewardedAdnetwork network);
  bool IsAdmobRewardedVideoLoaded();
  bool IsFacebookRewardedVideoLoaded();
  bool IsUnityRewardedVideoLoaded();
  void InitializeAdmobRewardedVideoAd();
  void LoadAndRequestAdmobRewardedVideoAd();
  void LoadAdmobRewardedInterstitialAd();
  void InitializeAndLoadFacebookRewardedVideoAd();
  void LoadUnityRewardedVideoAd();

 private:
  /// Whether the last interstitial shown is closer than the remote gap (logs why).
  bool InterstitialGapRunning() const;
  /// Real time at which this manager last showed an interstitial.
  std::optional<double> lastInterstitialAt_;
  void CompareDate();
  void LoadAdmobMediumRectBannerAd();
  void InitializeAndLoadFacebookBannerAd();
  void InitializeAndLoadFacebookMediumRectBannerAd();
  void GiveReward();

  // Event handlers.
  void HandleOnBannerAdLoaded();
  void HandleOnBannerAdFailedToLoad(const std::string& message);
  void HandleOnMediumRectBannerAdLoaded();
  void HandleOnMediumRectBannerAdFailedToLoad(const std::string& message);
  void HandleOnInterstitialAdLoaded();
  void HandleOnInterstitialAdFailedToLoad(const std::string& message);
  void HandleOnInterstitialAdClosed();
  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad(const std::string& message);
  void HandleRewardedAdRewarded();
  void HandleRewardedAdClosed();
  void HandleRewardedInterstitialLoaded(std::shared_ptr<platform::RewardedInterstitialAd> ad, const std::string& error);
  void HandleRewardedInterstitialEarned();

  /// A Unity Ads load of `adUnitId` has ended (loaded, failed, or spent by a
  /// failed show): no longer loading, and ready or not.
  void UnityLoadEnded(const std::string& adUnitId, bool ready);

  bool TryShowUnityRewarded();
  bool TryShowAdmobRewarded();
  bool TryShowRewardedInterstitial();
  bool TryShowUnityInterstitial();
  bool TryShowAdmobInterstitial();

  /// Holds a network's start until the advertising choice is made (or
  /// answered for this run), raising `isWaitingForConsent` meanwhile.
  platform::WaitUntil ConsentGiven();
  /// Runs `loader` 2 s from now, then every `timeToLoadAds` s.
  void ScheduleLoader(std::string_view name, void (AdsManager::*loader)());
  /// Reads the player's choice and the under-age switch (main thread, every
  /// frame) and hands them to Facebook and Unity Ads whenever they changed.
  void SendConsent();
  /// The request AdMob's loads carry, as SendConsent last read it; any thread,
  /// since some loads start from a dismissal on the network's thread.
  platform::AdRequest CurrentRequest() const;
  /// A handler that does nothing once this manager is gone.
  template <class F>
  auto Guarded(F fn) {
    return [guard = guard_, fn](auto&&... args) { guard->Run([&] { fn(args...); }); };
  }
  bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }

  platform::AdNetworks* ads_ = nullptr;
  platform::Engine* engine_ = nullptr;
  std::thread::id mainThread_;
  bool duplicate_ = false;
  static constexpr int kNonPersonalizedBit = 1;
  static constexpr int kChildDirectedBit = 2;
  /// Until the first read: non-personalised, nothing personal is asked for.
  std::atomic<int> requestBits_{kNonPersonalizedBit};
  bool sentConsent_ = false;
  std::shared_ptr<platform::CallbackGuard> guard_ = std::make_shared<platform::CallbackGuard>();
};

}  // namespace marksman
