// The sandbox Facebook Audience Network: loads finish on the worker thread,
// and every event is handed to the main thread through the engine's queue.
#include "platform/ads/sandbox_ads_core.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace marksman::platform {

namespace {

// Simulates the Facebook ad formats with one small ad class for each, all resting on the shared
// core. Each LoadAd goes through StartLoad, which rolls for a fill on the worker and returns to
// the main thread to update the ad and raise its event. Banners keep their state in a locked
// record that the core can read as well, while full-screen ads keep plain flags and give the core
// hooks to call when their creative ends. An ad must load before Show works, and a successful
// full-screen Show uses that load up.
constexpr SandboxNetwork kNet = SandboxNetwork::AudienceNetwork;

// Loading shared by the three kinds: roll on the worker, deliver on the main thread.
template <class Self, class OnLoaded, class OnFailed>
void StartLoad(const std::weak_ptr<SandboxAdsCore>& weak, SandboxAdKind kind, std::shared_ptr<Self> self,
               OnLoaded onLoaded, OnFailed onFailed) {
  // With the core gone the load ends here, and neither the loaded nor the failed event is raised.
  auto core = weak.lock();
  if (!core) return;
  core->CountLoad(kNet, kind);
  // The task takes a plain pointer because the core owns the worker and joins it before its other
  // members go. A shared pointer could leave the task as the last owner, and the core would then
  // be destroyed on the very thread it has to join.
  SandboxAdsCore* c = core.get();
  core->PostWorker(core->Latency(kNet, kind), [c, kind, self, onLoaded, onFailed] {
    // Rolled after the latency has passed, so the outcome follows the settings and connection at
    // completion, not at the call.
    auto failure = c->Roll(kNet, kind);
    // Passing `self` along keeps the ad alive until its event has been raised, even if the game
    // has dropped it meanwhile.
    c->PostMain([self, failure, onLoaded, onFailed] {
      if (failure) {
        onFailed(*self, *failure);
      } else {
        onLoaded(*self);
      }
    });
  });
}

// A banner whose state lives in a BannerRecord. The core tracks that record through a weak
// pointer, so this view is what keeps it alive.
class SandboxFbAdView final : public FbAdView, public std::enable_shared_from_this<SandboxFbAdView> {
 public:
  SandboxFbAdView(std::weak_ptr<SandboxAdsCore> core, std::shared_ptr<BannerRecord> record, SandboxAdKind kind)
      : core_(std::move(core)), record_(std::move(record)), kind_(kind) {}

  void Register(GameObject& owner) override { ownerName_ = owner.name(); }
  void LoadAd() override {
    StartLoad(
        core_, kind_, shared_from_this(),
        [](SandboxFbAdView& v) {
          if (v.Disposed()) return;
          {
            // Refresh expects the record's mutex to be held, while Disposed takes it itself and so
            // has to be called before this lock.
            std::lock_guard<std::mutex> lock(v.record_->mutex);
            v.record_->info.loaded = true;
            v.Refresh();
          }
          // Raised after the lock is released, because a handler may call Show, which takes the
          // same mutex.
          v.AdViewDidLoad.Invoke();
        },
        [](SandboxFbAdView& v, const std::string& error) {
          // A failed reload leaves `loaded` as it was, so a banner that filled earlier stays
          // visible.
          if (!v.Disposed()) v.AdViewDidFailWithError.Invoke(error);
        });
  }
  void Show(FbAdPosition position) override {
    std::lock_guard<std::mutex> lock(record_->mutex);
    // An early Show is dropped, not remembered: `shown` stays false, so when the load finishes
    // later the banner is still invisible until Show is called again.
    if (!record_->info.loaded || record_->destroyed) {
      Log("sandbox: Facebook banner shown before it loaded; nothing to show");
      return;
    }
    record_->shown = true;
    record_->info.position = position == FbAdPosition::Top ? "top" : "bottom";
    Refresh();
  }
  void Dispose() override {
    {
      std::lock_guard<std::mutex> lock(record_->mutex);
      // Marks the shared record too, so a load still in flight sees it through Disposed and raises
      // nothing.
      record_->destroyed = true;
      record_->info.visible = false;
    }
    AdViewDidLoad.Clear();
    AdViewDidFailWithError.Clear();
  }

 private:
  bool Disposed() const {
    std::lock_guard<std::mutex> lock(record_->mutex);
    return record_->destroyed;
  }
  // A Facebook view only shows once the game asks it to.
  void Refresh() { record_->info.visible = record_->info.loaded && record_->shown && !record_->destroyed; }

  std::weak_ptr<SandboxAdsCore> core_;
  std::shared_ptr<BannerRecord> record_;
  SandboxAdKind kind_;
  std::string ownerName_;
};

// A full-screen ad that goes from loaded to shown and then needs a new LoadAd. The hooks given to
// the core hold a shared pointer to it, so it lasts while its creative may still call back.
class SandboxFbInterstitial final : public FbInterstitialAd, public std::enable_shared_from_this<SandboxFbInterstitial> {
 public:
  SandboxFbInterstitial(std::weak_ptr<SandboxAdsCore> core, std::string placement)
      : core_(std::move(core)), placement_(std::move(placement)) {}

  void Register(GameObject& owner) override { ownerName_ = owner.name(); }
  void LoadAd() override {
    StartLoad(
        core_, SandboxAdKind::Interstitial, shared_from_this(),
        [](SandboxFbInterstitial& a) {
          if (a.disposed_) return;
          a.loaded_ = true;
          a.InterstitialAdDidLoad.Invoke();
        },
        [](SandboxFbInterstitial& a, const std::string& error) {
          if (!a.disposed_) a.InterstitialAdDidFailWithError.Invoke(error);
        });
  }
  bool IsValid() const override { return loaded_ && !disposed_; }
  bool Show() override {
    auto core = core_.lock();
    // Refuses when the ad never filled, was already shown or has been disposed.
    if (!core || !IsValid()) return false;
    SandboxAdsCore* c = core.get();
    auto self = shared_from_this();
    CreativeHooks hooks;
    // After a close the ad's screen also goes: close first, then activity destroyed.
    hooks.onClosed = [self, c](bool) {
      // Both events go in one main-thread task, so nothing else from the queue can run between
      // them. The completed flag is ignored, so a skip and a normal close look the same to the
      // game.
      c->PostMain([self] {
        self->InterstitialAdDidClose.Invoke();
        self->InterstitialAdActivityDestroyed.Invoke();
      });
    };
    hooks.onActivityDestroyed = [self, c] { c->PostMain([self] { self->InterstitialAdActivityDestroyed.Invoke(); }); };
    if (!core->ShowCreative(kNet, CreativeKind::Interstitial, placement_, std::move(hooks))) return false;
    // Cleared only once the creative is up. If another one was on screen, the ad stays loaded and
    // Show can be tried again.
    loaded_ = false;
    return true;
  }
  void Dispose() override {
    // The flag stops loads still in flight, whose callbacks check it. The close hooks do not check
    // it, so it is clearing the handlers that quiets them.
    disposed_ = true;
    InterstitialAdDidLoad.Clear();
    InterstitialAdDidFailWithError.Clear();
    InterstitialAdDidClose.Clear();
    InterstitialAdActivityDestroyed.Clear();
  }

 private:
  std::weak_ptr<SandboxAdsCore> core_;
  std::string placement_;
  std::string ownerName_;
  bool loaded_ = false;  // main thread only, like every Facebook call
  bool disposed_ = false;
};

// Follows the interstitial's life cycle, with one more event for the earned reward.
class SandboxFbRewardedVideo final : public FbRewardedVideoAd,
                                     public std::enable_shared_from_this<SandboxFbRewardedVideo> {
 public:
  SandboxFbRewardedVideo(std::weak_ptr<SandboxAdsCore> core, std::string placement)
      : core_(std::move(core)), placement_(std::move(placement)) {}

  void Register(GameObject& owner) override { ownerName_ = owner.name(); }
  void LoadAd() override {
    StartLoad(
        core_, SandboxAdKind::Rewarded, shared_from_this(),
        [](SandboxFbRewardedVideo& a) {
          if (a.disposed_) return;
          a.loaded_ = true;
          a.RewardedVideoAdDidLoad.Invoke();
        },
        [](SandboxFbRewardedVideo& a, const std::string& error) {
          if (!a.disposed_) a.RewardedVideoAdDidFailWithError.Invoke(error);
        });
  }
  bool IsValid() const override { return loaded_ && !disposed_; }
  bool Show() override {
    auto core = core_.lock();
    if (!core || !IsValid()) return false;
    SandboxAdsCore* c = core.get();
    auto self = shared_from_this();
    CreativeHooks hooks;
    // The reward has its own hook and event. The close event says nothing about whether it was
    // earned, so the game has to grant it on RewardedVideoAdComplete.
    hooks.onReward = [self, c] { c->PostMain([self] { self->RewardedVideoAdComplete.Invoke(); }); };
    hooks.onClosed = [self, c](bool) {
      c->PostMain([self] {
        self->RewardedVideoAdDidClose.Invoke();
        self->RewardedVideoAdActivityDestroyed.Invoke();
      });
    };
    hooks.onActivityDestroyed = [self, c] { c->PostMain([self] { self->RewardedVideoAdActivityDestroyed.Invoke(); }); };
    if (!core->ShowCreative(kNet, CreativeKind::Rewarded, placement_, std::move(hooks))) return false;
    loaded_ = false;
    return true;
  }
  void Dispose() override {
    disposed_ = true;
    RewardedVideoAdDidLoad.Clear();
    RewardedVideoAdDidFailWithError.Clear();
    RewardedVideoAdDidClose.Clear();
    RewardedVideoAdActivityDestroyed.Clear();
    RewardedVideoAdComplete.Clear();
  }

 private:
  std::weak_ptr<SandboxAdsCore> core_;
  std::string placement_;
  std::string ownerName_;
  bool loaded_ = false;
  bool disposed_ = false;
};

}  // namespace

void SandboxAudienceNetwork::Initialize() {
  auto core = core_.lock();
  // The exchange lets one caller through when several race. After a success `initializing_` stays
  // true, so later calls return here as well.
  if (!core || initialized_.load() || initializing_.exchange(true)) return;
  NetworkInitSettings init = core->InitSettings(kNet);
  core->PostWorker(init.latency, [this, ok = init.succeed] {
    if (!ok) {
      // The client never reports itself initialised; the game keeps waiting.
      Log("sandbox: Facebook Audience Network failed to initialise");
      // Reopens the gate, so the game may call Initialize again after a failure.
      initializing_.store(false);
      return;
    }
    initialized_.store(true, std::memory_order_release);
  });
}

std::shared_ptr<FbAdView> SandboxAudienceNetwork::CreateAdView(const std::string& placementId, FbAdSize size) {
  auto record = std::make_shared<BannerRecord>();
  record->info.network = kNet;
  record->info.adUnit = placementId;
  record->info.width = -1;
  // RectangleHeight250 gives a height of 250 and the MediumRect kind below; other sizes give 50
  // and Banner. The kind selects which latency and fill settings the loads use.
  record->info.height = size == FbAdSize::RectangleHeight250 ? 250 : 50;
  if (auto core = core_.lock()) core->Track(record);
  SandboxAdKind kind = size == FbAdSize::RectangleHeight250 ? SandboxAdKind::MediumRect : SandboxAdKind::Banner;
  return std::make_shared<SandboxFbAdView>(core_, record, kind);
}

std::shared_ptr<FbInterstitialAd> SandboxAudienceNetwork::CreateInterstitialAd(const std::string& placementId) {
  return std::make_shared<SandboxFbInterstitial>(core_, placementId);
}

std::shared_ptr<FbRewardedVideoAd> SandboxAudienceNetwork::CreateRewardedVideoAd(const std::string& placementId) {
  return std::make_shared<SandboxFbRewardedVideo>(core_, placementId);
}

}  // namespace marksman::platform
