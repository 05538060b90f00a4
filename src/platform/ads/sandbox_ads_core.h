// Inside the sandbox ad networks: what the three networks share (settings,
// the seeded fill decisions, the worker thread, the one test creative on
// screen, the banners to draw). Only the sandbox's own files include this.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/ads/ad_networks.h"
#include "platform/ads/sandbox_ad_networks.h"
#include "platform/ads/test_creative.h"
#include "platform/online/sandbox_settings.h"
#include "platform/online/sandbox_worker.h"

namespace marksman::platform {

/// A banner as the sandbox keeps it, shared with the view object handed out.
struct BannerRecord {
  mutable std::mutex mutex;
  BannerInfo info;
  bool hidden = false;  ///< AdMob: hidden by the game
  bool shown = false;   ///< Facebook: shown by the game
  bool destroyed = false;

  BannerInfo Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex);
    return info;
  }
};

/// What the network wants done when its creative is shown, earns, closes.
/// Called on the main thread; each network sends them on to its own thread.
struct CreativeHooks {
  std::function<void()> onReward;
  /// `completed`: closed after the end (interstitial: closable; rewarded: rewarded).
  std::function<void(bool completed)> onClosed;
  /// The screen went away without a close; empty means treat it as a skip.
  std::function<void()> onActivityDestroyed;
};

class SandboxAdMob;
class SandboxAudienceNetwork;
class SandboxUnityAds;

class SandboxAdsCore : public std::enable_shared_from_this<SandboxAdsCore> {
 public:
  SandboxAdsCore(Engine& engine, std::shared_ptr<SandboxConfig> config);
  ~SandboxAdsCore();
  /// Makes the three clients (they need the core's weak handle).
  void MakeClients();

  /// Decides a load that completes now: nothing when it fills, else the
  /// failure message (offline: the network's "no connection" message). Any thread.
  std::optional<std::string> Roll(SandboxNetwork network, SandboxAdKind kind);
  double Latency(SandboxNetwork network, SandboxAdKind kind) const;
  NetworkInitSettings InitSettings(SandboxNetwork network) const;
  /// Counts a load and keeps its request; Facebook and Unity Ads pass none and
  /// the request configuration applies.
  void CountLoad(SandboxNetwork network, SandboxAdKind kind, std::optional<AdRequest> request = std::nullopt);
  std::optional<AdRequest> LastRequest(SandboxNetwork network) const;
  void SetRequestConfiguration(const AdRequest& request);
  int LoadsStarted(SandboxNetwork network, SandboxAdKind kind) const;

  void PostWorker(double delay, std::function<void()> fn) { worker.Post(delay, std::move(fn)); }
  /// Runs `fn` on the main thread at the start of the next frame.
  void PostMain(std::function<void()> fn);

  /// Puts a creative on screen; false when one is showing already. Main thread.
  bool ShowCreative(SandboxNetwork network, CreativeKind kind, const std::string& adUnit, CreativeHooks hooks);
  CreativeResult Act(CreativeAction action);
  void UpdateCreative();
  std::optional<CreativeView> Creative() const;

  void Track(const std::shared_ptr<BannerRecord>& banner);
  std::vector<BannerInfo> Banners() const;

  Engine& engine;
  std::shared_ptr<SandboxConfig> config;
  std::atomic<bool> online{true};
  std::unique_ptr<SandboxAdMob> admob;
  std::unique_ptr<SandboxAudienceNetwork> audienceNetwork;
  std::unique_ptr<SandboxUnityAds> unityAds;

 private:
  struct Running {
    CreativeView view;
    double shownAt = 0.0;
    double closableAfter = 0.0;
    double rewardAt = 0.0;
    bool autoClose = false;
    CreativeHooks hooks;
  };
  double RealNow() const;
  // Ends the creative; the hooks to call go to `out`, run after the lock is let go.
  void EndLocked(bool completed, bool activityOnly, std::vector<std::function<void()>>& out);

  mutable std::mutex mutex_;
  std::mt19937_64 rng_;
  std::optional<Running> creative_;
  std::vector<std::weak_ptr<BannerRecord>> banners_;
  AdRequest configuration_;
  std::array<std::optional<AdRequest>, kSandboxNetworks> lastRequests_{};
  std::array<std::array<std::atomic<int>, kSandboxAdKinds>, kSandboxNetworks> loads_{};

 public:
  SandboxWorker worker;  // last: joined before the rest goes
};

// ---------------------------------------------------------------- the clients

class SandboxAdMob final : public AdMobClient {
 public:
  explicit SandboxAdMob(std::weak_ptr<SandboxAdsCore> core) : core_(std::move(core)) {}
  void Initialize(std::function<void(const InitializationStatus&)> done) override;
  std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size, AdPosition position) override;
  std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;
  std::shared_ptr<RewardBasedVideoAd> RewardBasedVideo() override;
  void LoadRewardedInterstitialAd(
      const std::string& adUnitId, const AdRequest& request,
      std::function<void(std::shared_ptr<RewardedInterstitialAd>, const std::string&)> done) override;

 private:
  std::weak_ptr<SandboxAdsCore> core_;
  std::mutex mutex_;
  std::shared_ptr<RewardBasedVideoAd> rewardedVideo_;
};

class SandboxAudienceNetwork final : public AudienceNetworkClient {
 public:
  explicit SandboxAudienceNetwork(std::weak_ptr<SandboxAdsCore> core) : core_(std::move(core)) {}
  void Initialize() override;
  bool IsInitialized() const override { return initialized_.load(std::memory_order_acquire); }
  std::shared_ptr<FbAdView> CreateAdView(const std::string& placementId, FbAdSize size) override;
  std::shared_ptr<FbInterstitialAd> CreateInterstitialAd(const std::string& placementId) override;
  std::shared_ptr<FbRewardedVideoAd> CreateRewardedVideoAd(const std::string& placementId) override;

 private:
  std::weak_ptr<SandboxAdsCore> core_;
  std::atomic<bool> initialized_{false};
  std::atomic<bool> initializing_{false};
};

class SandboxUnityAds final : public UnityAdsClient {
 public:
  explicit SandboxUnityAds(std::weak_ptr<SandboxAdsCore> core) : core_(std::move(core)) {}
  bool IsInitialized() const override { return initialized_.load(std::memory_order_acquire); }
  void Initialize(const std::string& gameId, bool testMode, UnityAdsInitializationListener* listener) override;
  void Load(const std::string& adUnitId, UnityAdsLoadListener* listener) override;
  void Show(const std::string& adUnitId, UnityAdsShowListener* listener) override;
  void ForgetListener(const void* listener) override;
  bool lastTestMode() const { return lastTestMode_.load(); }

 private:
  std::shared_ptr<CallbackGuard> GuardFor(const void* listener);
  bool IsRewardedUnit(const std::string& adUnitId) const;

  std::weak_ptr<SandboxAdsCore> core_;
  std::atomic<bool> initialized_{false};
  std::atomic<bool> initializing_{false};
  std::atomic<bool> lastTestMode_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> loadedUnits_;
  std::vector<std::pair<const void*, std::shared_ptr<CallbackGuard>>> guards_;
};

}  // namespace marksman::platform
