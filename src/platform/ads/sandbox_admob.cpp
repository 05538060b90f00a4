// The sandbox AdMob: every event fires on the worker thread.
#include <algorithm>

#include "platform/ads/sandbox_ads_core.h"
#include "platform/core/log.h"

namespace marksman::platform {

namespace {

constexpr SandboxNetwork kNet = SandboxNetwork::AdMob;

// Smart and anchored adaptive banners fall under the Banner kind, so they share its latency, fill
// and load counter; a medium rectangle has its own.
SandboxAdKind KindOf(const AdSize& size) {
  return size.kind == AdSize::Kind::MediumRectangle ? SandboxAdKind::MediumRect : SandboxAdKind::Banner;
}

// The view holds the only lasting strong reference to its record; the core tracks it weakly to
// list banners. The worker writes the record when a load ends, while the game hides, moves or
// destroys the view, so the record's own mutex guards its state.
class SandboxBannerView final : public BannerView, public std::enable_shared_from_this<SandboxBannerView> {
 public:
  SandboxBannerView(std::weak_ptr<SandboxAdsCore> core, std::shared_ptr<BannerRecord> record, SandboxAdKind kind)
      : core_(std::move(core)), record_(std::move(record)), kind_(kind) {}

  void LoadAd(const AdRequest& request) override {
    auto core = core_.lock();
    if (!core || Destroyed()) return;
    core->CountLoad(kNet, kind_, request);
    SandboxAdsCore* c = core.get();
    // The shared pointer keeps the view alive until the load ends, even if the game drops it. The
    // core travels as a plain pointer, which relies on SandboxAdNetworks stopping the worker
    // before it releases the core.
    core->PostWorker(core->Latency(kNet, kind_), [self = shared_from_this(), c] {
      // A view destroyed while its load was waiting ends silently and takes no draw from the
      // random source.
      if (self->Destroyed()) return;
      auto failure = c->Roll(kNet, self->kind_);
      if (!failure) {
        {
          std::lock_guard<std::mutex> lock(self->record_->mutex);
          self->record_->info.loaded = true;
          self->Refresh();
        }
        // The mutex is released before the event: a handler may call Hide or Destroy, which lock
        // it again, and one thread cannot lock a std::mutex twice.
        self->OnAdLoaded.Invoke();
      } else {
        self->OnAdFailedToLoad.Invoke(*failure);
      }
    });
  }
  void Show() override { SetHidden(false); }
  void Hide() override { SetHidden(true); }
  void Destroy() override {
    {
      // The flag goes up before the handlers are cleared, so a load that ends afterwards stops at
      // its Destroyed check. Banners leaves the record out from then on.
      std::lock_guard<std::mutex> lock(record_->mutex);
      record_->destroyed = true;
      record_->info.visible = false;
    }
    OnAdLoaded.Clear();
    OnAdFailedToLoad.Clear();
  }
  void SetPosition(AdPosition position) override {
    std::lock_guard<std::mutex> lock(record_->mutex);
    record_->info.position = std::string(ToString(position));
  }

 private:
  bool Destroyed() const {
    std::lock_guard<std::mutex> lock(record_->mutex);
    return record_->destroyed;
  }
  void SetHidden(bool hidden) {
    std::lock_guard<std::mutex> lock(record_->mutex);
    // The wish is kept even before a load ends: after Hide, a finished load finds loaded true and
    // hidden true, so visible stays false until Show. Refresh takes no lock itself and needs the
    // caller to hold the mutex.
    record_->hidden = hidden;
    Refresh();
  }
  // An AdMob view shows by itself once loaded, unless the game hid it.
  void Refresh() { record_->info.visible = record_->info.loaded && !record_->hidden && !record_->destroyed; }

  std::weak_ptr<SandboxAdsCore> core_;
  std::shared_ptr<BannerRecord> record_;
  SandboxAdKind kind_;
};

// One object can be loaded again after it was shown. The atomics let the worker's load task and
// the calling thread share its state without a mutex.
class SandboxInterstitial final : public InterstitialAd, public std::enable_shared_from_this<SandboxInterstitial> {
 public:
  SandboxInterstitial(std::weak_ptr<SandboxAdsCore> core, std::string adUnit)
      : core_(std::move(core)), adUnit_(std::move(adUnit)) {}

  bool IsLoaded() const override { return loaded_.load(); }
  void LoadAd(const AdRequest& request) override {
    auto core = core_.lock();
    if (!core || destroyed_.load()) return;
    core->CountLoad(kNet, SandboxAdKind::Interstitial, request);
    SandboxAdsCore* c = core.get();
    core->PostWorker(core->Latency(kNet, SandboxAdKind::Interstitial), [self = shared_from_this(), c] {
      if (self->destroyed_.load()) return;
      auto failure = c->Roll(kNet, SandboxAdKind::Interstitial);
      if (!failure) {
        self->loaded_.store(true);
        self->OnAdLoaded.Invoke();
      } else {
        self->OnAdFailedToLoad.Invoke(*failure);
      }
    });
  }
  void Show() override {
    auto core = core_.lock();
    if (!core || !loaded_.load()) {
      Log("sandbox: AdMob interstitial \"" + adUnit_ + "\" asked to show before it loaded");
      return;
    }
    SandboxAdsCore* c = core.get();
    CreativeHooks hooks;
    // The hook runs on whichever thread ends the creative, so it passes the event on to the worker
    // with no delay. Its shared pointer keeps the ad alive while the creative is on screen;
    // whether it was closed or skipped is dropped.
    hooks.onClosed = [self = shared_from_this(), c](bool) { c->PostWorker(0.0, [self] { self->OnAdClosed.Invoke(); }); };
    if (!core->ShowCreative(kNet, CreativeKind::Interstitial, adUnit_, std::move(hooks))) {
      Log("sandbox: AdMob interstitial not shown: another advertisement is on screen");
      return;
    }
    // Cleared only once the creative has been accepted: a refused show leaves the ad loaded for
    // another try.
    loaded_.store(false);
  }
  void Destroy() override {
    destroyed_.store(true);
    loaded_.store(false);
    OnAdLoaded.Clear();
    OnAdFailedToLoad.Clear();
    OnAdClosed.Clear();
  }

 private:
  std::weak_ptr<SandboxAdsCore> core_;
  std::string adUnit_;
  std::atomic<bool> loaded_{false};
  std::atomic<bool> destroyed_{false};
};

// The client's single instance, reused for each load, so it has no destroyed state. The mutex
// guards only the unit name, which LoadAd may replace while Show copies it.
class SandboxRewardedVideo final : public RewardBasedVideoAd, public std::enable_shared_from_this<SandboxRewardedVideo> {
 public:
  explicit SandboxRewardedVideo(std::weak_ptr<SandboxAdsCore> core) : core_(std::move(core)) {}

  bool IsLoaded() const override { return loaded_.load(); }
  void LoadAd(const AdRequest& request, const std::string& adUnitId) override {
    auto core = core_.lock();
    if (!core) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      adUnit_ = adUnitId;
    }
    core->CountLoad(kNet, SandboxAdKind::Rewarded, request);
    SandboxAdsCore* c = core.get();
    core->PostWorker(core->Latency(kNet, SandboxAdKind::Rewarded), [self = shared_from_this(), c] {
      auto failure = c->Roll(kNet, SandboxAdKind::Rewarded);
      if (!failure) {
        self->loaded_.store(true);
        self->OnAdLoaded.Invoke();
      } else {
        self->OnAdFailedToLoad.Invoke(*failure);
      }
    });
  }
  void Show() override {
    auto core = core_.lock();
    if (!core || !loaded_.load()) {
      Log("sandbox: AdMob rewarded video asked to show before it loaded");
      return;
    }
    SandboxAdsCore* c = core.get();
    CreativeHooks hooks;
    auto self = shared_from_this();
    // The reward and the close are separate events. A skip before the reward runs only onClosed,
    // so the game then gets OnAdClosed without OnAdRewarded.
    hooks.onReward = [self, c] { c->PostWorker(0.0, [self] { self->OnAdRewarded.Invoke(AdReward{}); }); };
    hooks.onClosed = [self, c](bool) { c->PostWorker(0.0, [self] { self->OnAdClosed.Invoke(); }); };
    std::string unit;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      unit = adUnit_;
    }
    if (!core->ShowCreative(kNet, CreativeKind::Rewarded, unit, std::move(hooks))) {
      Log("sandbox: AdMob rewarded video not shown: another advertisement is on screen");
      return;
    }
    loaded_.store(false);
  }

 private:
  std::weak_ptr<SandboxAdsCore> core_;
  std::mutex mutex_;
  std::string adUnit_;
  std::atomic<bool> loaded_{false};
};

// Handed out already loaded and good for one showing.
class SandboxRewardedInterstitial final : public RewardedInterstitialAd,
                                          public std::enable_shared_from_this<SandboxRewardedInterstitial> {
 public:
  SandboxRewardedInterstitial(std::weak_ptr<SandboxAdsCore> core, std::string adUnit)
      : core_(std::move(core)), adUnit_(std::move(adUnit)) {}

  void Show(std::function<void(const AdReward&)> earned) override {
    auto core = core_.lock();
    if (!core) return;
    SandboxAdsCore* c = core.get();
    auto self = shared_from_this();
    // The exchange claims the single showing in one step: of two calls at once, one reads false
    // and goes on, the other reads true and gets the failure event.
    if (used_.exchange(true) || destroyed_.load()) {
      c->PostWorker(0.0, [self] { self->OnAdFailedToPresentFullScreenContent.Invoke(); });
      return;
    }
    CreativeHooks hooks;
    hooks.onReward = [c, earned = std::move(earned)] {
      c->PostWorker(0.0, [earned] {
        if (earned) earned(AdReward{});
      });
    };
    hooks.onClosed = [self, c](bool) { c->PostWorker(0.0, [self] { self->OnAdDidDismissFullScreenContent.Invoke(); }); };
    if (!core->ShowCreative(kNet, CreativeKind::Rewarded, adUnit_, std::move(hooks))) {
      // Gives the claim back, so the ad can be shown once the other creative has gone.
      used_.store(false);
      c->PostWorker(0.0, [self] { self->OnAdFailedToPresentFullScreenContent.Invoke(); });
      return;
    }
    c->PostWorker(0.0, [self] { self->OnAdDidPresentFullScreenContent.Invoke(); });
  }
  void Destroy() override {
    destroyed_.store(true);
    OnAdFailedToPresentFullScreenContent.Clear();
    OnAdDidPresentFullScreenContent.Clear();
    OnAdDidDismissFullScreenContent.Clear();
  }

 private:
  std::weak_ptr<SandboxAdsCore> core_;
  std::string adUnit_;
  std::atomic<bool> used_{false};
  std::atomic<bool> destroyed_{false};
};

}  // namespace

void SandboxAdMob::Initialize(std::function<void(const InitializationStatus&)> done) {
  auto core = core_.lock();
  if (!core) return;
  NetworkInitSettings init = core->InitSettings(kNet);
  core->PostWorker(init.latency, [done = std::move(done), ok = init.succeed] {
    if (done) done(InitializationStatus{ok});
  });
}

std::shared_ptr<BannerView> SandboxAdMob::CreateBannerView(const std::string& adUnitId, AdSize size,
                                                           AdPosition position) {
  auto record = std::make_shared<BannerRecord>();
  record->info.network = kNet;
  record->info.adUnit = adUnitId;
  record->info.width = size.width;
  record->info.height = size.height;
  record->info.position = std::string(ToString(position));
  if (auto core = core_.lock()) core->Track(record);
  return std::make_shared<SandboxBannerView>(core_, record, KindOf(size));
}

std::shared_ptr<InterstitialAd> SandboxAdMob::CreateInterstitialAd(const std::string& adUnitId) {
  return std::make_shared<SandboxInterstitial>(core_, adUnitId);
}

std::shared_ptr<RewardBasedVideoAd> SandboxAdMob::RewardBasedVideo() {
  // Made on first use and kept, so handlers the game adds stay on the object that later calls
  // return; the lock stops two threads from each making one.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!rewardedVideo_) rewardedVideo_ = std::make_shared<SandboxRewardedVideo>(core_);
  return rewardedVideo_;
}

void SandboxAdMob::LoadRewardedInterstitialAd(
    const std::string& adUnitId, const AdRequest& request,
    std::function<void(std::shared_ptr<RewardedInterstitialAd>, const std::string&)> done) {
  auto core = core_.lock();
  if (!core) return;
  core->CountLoad(kNet, SandboxAdKind::RewardedInterstitial, request);
  SandboxAdsCore* c = core.get();
  // The finished ad gets a weak pointer, because the game may hold it longer than the core lives.
  std::weak_ptr<SandboxAdsCore> weak = core_;
  core->PostWorker(core->Latency(kNet, SandboxAdKind::RewardedInterstitial),
                   [c, weak, adUnitId, done = std::move(done)] {
                     auto failure = c->Roll(kNet, SandboxAdKind::RewardedInterstitial);
                     // Checked after the roll, so an online load without a callback still uses up
                     // one draw of the seeded sequence.
                     if (!done) return;
                     if (failure) {
                       done(nullptr, *failure);
                     } else {
                       done(std::make_shared<SandboxRewardedInterstitial>(weak, adUnitId), std::string());
                     }
                   });
}

}  // namespace marksman::platform
