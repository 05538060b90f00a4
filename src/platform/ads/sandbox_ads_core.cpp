/*
 * Plays the back end shared by the three sandbox networks: it decides how loads end, runs the one
 * creative on screen and remembers requests, load counts and banners. The AdMob client counts a
 * load when it starts and rolls its outcome on the worker after the latency. BeginFrame updates
 * reachability, the worker's clock and the creative, while Act applies the player's choice to that
 * same creative. One mutex guards the creative, the random source, the requests and the banner
 * list. Ad hooks are gathered under it and run after it is released, because they may lead back
 * into the core.
 */
#include "platform/ads/sandbox_ads_core.h"

#include "platform/core/log.h"

namespace marksman::platform {

namespace {
// What a network says when a load ends while the device is offline.
constexpr std::array<const char*, kSandboxNetworks> kOfflineMessages{
    "Network Error: no connection", "Network Connection Error.", "No internet connection"};
}  // namespace

// ---------------------------------------------------------------- names

std::string_view ToString(AdPosition position) {
  switch (position) {
    case AdPosition::Top: return "top";
    case AdPosition::Bottom: return "bottom";
    case AdPosition::TopLeft: return "top-left";
    case AdPosition::TopRight: return "top-right";
    case AdPosition::BottomLeft: return "bottom-left";
    case AdPosition::BottomRight: return "bottom-right";
    case AdPosition::Center: return "center";
  }
  return "top";
}

std::string_view ToString(CreativeAction action) {
  switch (action) {
    case CreativeAction::Close: return "close";
    case CreativeAction::Skip: return "skip";
    case CreativeAction::Complete: return "complete";
    case CreativeAction::DestroyActivity: return "destroy";
  }
  return "close";
}

std::optional<CreativeAction> ParseCreativeAction(std::string_view text) {
  // Matching is exact and case-sensitive, against the same words ToString gives; an action left
  // out of this list cannot be parsed.
  for (auto a : {CreativeAction::Close, CreativeAction::Skip, CreativeAction::Complete, CreativeAction::DestroyActivity}) {
    if (ToString(a) == text) return a;
  }
  return std::nullopt;
}

std::string_view ToString(CreativeResult result) {
  switch (result) {
    case CreativeResult::Done: return "done";
    case CreativeResult::NothingShown: return "no test advertisement is showing";
    case CreativeResult::NotYetClosable: return "the test advertisement cannot be closed yet";
    case CreativeResult::NotRewarded: return "only a rewarded test advertisement can be completed";
  }
  return "done";
}

AdNetworks* Ads() {
  Engine* engine = Engine::TryCurrent();
  return engine ? engine->GetService<AdNetworks>() : nullptr;
}

SandboxAdNetworks* SandboxAds() {
  Engine* engine = Engine::TryCurrent();
  return engine ? engine->GetService<SandboxAdNetworks>() : nullptr;
}

// ---------------------------------------------------------------- core

SandboxAdsCore::SandboxAdsCore(Engine& e, std::shared_ptr<SandboxConfig> c)
    : engine(e),
      config(std::move(c)),
      rng_(config->Read([](const SandboxSettings& s) { return s.seed; })),
      worker(config->Read([](const SandboxSettings& s) { return s.lockstep; })) {}

SandboxAdsCore::~SandboxAdsCore() = default;

// Kept out of the constructor because weak_from_this is empty until a shared_ptr owns the core.
// The clients get weak pointers since the core owns them; strong ones would form a cycle and
// neither side would be freed.
void SandboxAdsCore::MakeClients() {
  admob = std::make_unique<SandboxAdMob>(weak_from_this());
  audienceNetwork = std::make_unique<SandboxAudienceNetwork>(weak_from_this());
  unityAds = std::make_unique<SandboxUnityAds>(weak_from_this());
}

std::optional<std::string> SandboxAdsCore::Roll(SandboxNetwork network, SandboxAdKind kind) {
  // Offline, the load fails without a draw, so the seeded sequence does not move.
  if (!online.load()) return std::string(kOfflineMessages[static_cast<std::size_t>(network)]);
  AdKindSettings k = config->Read([&](const SandboxSettings& s) { return s.kind(network, kind); });
  std::lock_guard<std::mutex> lock(mutex_);
  // The draw lies in [0, 1), so a fill of 1 fills every online load and 0 none; with 0.8, a draw
  // of 0.79 fills and 0.80 fails.
  double draw = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
  if (draw < k.fill) return std::nullopt;
  return k.failure;
}

double SandboxAdsCore::Latency(SandboxNetwork network, SandboxAdKind kind) const {
  return config->Read([&](const SandboxSettings& s) { return s.kind(network, kind).latency; });
}

NetworkInitSettings SandboxAdsCore::InitSettings(SandboxNetwork network) const {
  return config->Read([&](const SandboxSettings& s) { return s.network(network).init; });
}

void SandboxAdsCore::CountLoad(SandboxNetwork network, SandboxAdKind kind, std::optional<AdRequest> request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A load that brings no request of its own is recorded with a copy of the shared
    // configuration, so a later SetRequestConfiguration affects only loads started after it. This
    // happens as the load starts, whatever its outcome.
    lastRequests_[static_cast<std::size_t>(network)] = request ? *request : configuration_;
  }
  loads_[static_cast<std::size_t>(network)][static_cast<std::size_t>(kind)].fetch_add(1);
}

std::optional<AdRequest> SandboxAdsCore::LastRequest(SandboxNetwork network) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastRequests_[static_cast<std::size_t>(network)];
}

void SandboxAdsCore::SetRequestConfiguration(const AdRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  configuration_ = request;
}

int SandboxAdsCore::LoadsStarted(SandboxNetwork network, SandboxAdKind kind) const {
  return loads_[static_cast<std::size_t>(network)][static_cast<std::size_t>(kind)].load();
}

void SandboxAdsCore::PostMain(std::function<void()> fn) { engine.PostToMainThread(std::move(fn)); }

double SandboxAdsCore::RealNow() const { return engine.time().realTime; }

bool SandboxAdsCore::ShowCreative(SandboxNetwork network, CreativeKind kind, const std::string& adUnit,
                                  CreativeHooks hooks) {
  CreativeSettings cs = config->Read([](const SandboxSettings& s) { return s.creative; });
  std::lock_guard<std::mutex> lock(mutex_);
  if (creative_) return false;
  Running r;
  r.view.network = network;
  r.view.kind = kind;
  r.view.adUnit = adUnit;
  r.view.title = "TEST AD: " + std::string(DisplayName(network)) +
                 (kind == CreativeKind::Rewarded ? " rewarded video" : " interstitial");
  // The creative says what the request that filled it asked for, so a tester
  // sees the player's choice reach the network.
  if (const auto& request = lastRequests_[static_cast<std::size_t>(network)]) {
    if (request->nonPersonalized) r.view.title += " (non-personalised)";
    if (request->childDirected) r.view.title += " (child-directed)";
  }
  r.shownAt = RealNow();
  // closableAfter is a length of time, rewardAt a moment: shown at 100 with 5 rewarded seconds,
  // the reward falls due at 105.
  r.closableAfter = cs.interstitialClosableAfter;
  r.rewardAt = r.shownAt + cs.rewardedSeconds;
  r.autoClose = cs.autoClose;
  r.view.secondsLeft = kind == CreativeKind::Rewarded ? cs.rewardedSeconds : cs.interstitialClosableAfter;
  r.hooks = std::move(hooks);
  creative_ = std::move(r);
  Log("sandbox: showing the " + creative_->view.title + " for \"" + adUnit + "\"");
  return true;
}

// Needs the mutex held and a creative present. It moves the hooks out before the reset destroys
// them, and leaves the calls in `out` for the caller to run once unlocked. References into the
// creative are dead afterwards.
void SandboxAdsCore::EndLocked(bool completed, bool activityOnly, std::vector<std::function<void()>>& out) {
  CreativeHooks hooks = std::move(creative_->hooks);
  Log("sandbox: the " + creative_->view.title + (activityOnly ? " went away without a close" : completed ? " was closed" : " was skipped"));
  creative_.reset();
  // Without an activity hook, as with the AdMob ads, a destroyed activity is reported through
  // onClosed with false.
  if (activityOnly && hooks.onActivityDestroyed) {
    out.push_back(std::move(hooks.onActivityDestroyed));
    return;
  }
  if (hooks.onClosed) out.push_back([fn = std::move(hooks.onClosed), completed] { fn(completed); });
}

CreativeResult SandboxAdsCore::Act(CreativeAction action) {
  std::vector<std::function<void()>> calls;
  CreativeResult result = CreativeResult::Done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!creative_) return CreativeResult::NothingShown;
    Running& r = *creative_;
    const double now = RealNow();
    const bool rewardedKind = r.view.kind == CreativeKind::Rewarded;
    switch (action) {
      case CreativeAction::Close:
        // A rewarded video can close once the reward is earned, an interstitial once its time is
        // up. An interstitial shown at 10 with a wait of 5 refuses at 14.9 and closes at 15; the
        // 1e-9 absorbs rounding in the subtraction.
        if (rewardedKind ? !r.view.rewarded : now - r.shownAt + 1e-9 < r.closableAfter) {
          result = CreativeResult::NotYetClosable;
          break;
        }
        EndLocked(true, false, calls);
        break;
      // A skip works at any moment; it counts as completed only for a video whose reward was
      // already earned.
      case CreativeAction::Skip: EndLocked(rewardedKind && r.view.rewarded, false, calls); break;
      case CreativeAction::Complete:
        if (!rewardedKind) {
          result = CreativeResult::NotRewarded;
          break;
        }
        // The flag makes the reward run once, whether it came from here or from the countdown in
        // UpdateCreative. The creative stays up and can be closed from now on.
        if (!r.view.rewarded) {
          r.view.rewarded = true;
          if (r.hooks.onReward) calls.push_back(r.hooks.onReward);
        }
        break;
      case CreativeAction::DestroyActivity: EndLocked(false, true, calls); break;
    }
  }
  // The mutex is free here, so a hook may show the next creative or call Act without locking it
  // twice.
  for (auto& c : calls) c();
  return result;
}

void SandboxAdsCore::UpdateCreative() {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!creative_) return;
    Running& r = *creative_;
    const double now = RealNow();
    r.view.shownFor = now - r.shownAt;
    if (r.view.kind == CreativeKind::Rewarded) {
      if (!r.view.rewarded && now + 1e-9 >= r.rewardAt) {
        r.view.rewarded = true;
        if (r.hooks.onReward) calls.push_back(r.hooks.onReward);
      }
      r.view.secondsLeft = r.view.rewarded ? 0.0 : r.rewardAt - now;
      r.view.closable = r.view.rewarded;
    } else {
      r.view.secondsLeft = std::max(0.0, r.closableAfter - r.view.shownFor);
      r.view.closable = r.view.secondsLeft <= 1e-9;
    }
    // Comes last because EndLocked destroys the creative that `r` refers to. When the reward falls
    // due in the same frame, its hook was gathered first and so runs before the close.
    if (r.autoClose && r.view.closable) EndLocked(true, false, calls);
  }
  for (auto& c : calls) c();
}

std::optional<CreativeView> SandboxAdsCore::Creative() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!creative_) return std::nullopt;
  return creative_->view;
}

void SandboxAdsCore::Track(const std::shared_ptr<BannerRecord>& banner) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Dropped views leave expired entries behind; they are swept whenever a new banner arrives, so
  // dead ones do not pile up.
  std::erase_if(banners_, [](const std::weak_ptr<BannerRecord>& w) { return w.expired(); });
  banners_.push_back(banner);
}

std::vector<BannerInfo> SandboxAdsCore::Banners() const {
  std::vector<BannerInfo> out;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& w : banners_) {
    auto b = w.lock();
    if (!b) continue;
    // The record's mutex is taken inside the core's. Code that holds a record's mutex must not
    // call a core method that locks, or two threads could wait on each other.
    std::lock_guard<std::mutex> bl(b->mutex);
    if (!b->destroyed) out.push_back(b->info);
  }
  return out;
}

// ---------------------------------------------------------------- service

SandboxAdNetworks::SandboxAdNetworks(Engine& engine, std::shared_ptr<SandboxConfig> config)
    : core_(std::make_shared<SandboxAdsCore>(engine, std::move(config))) {
  core_->MakeClients();
}

SandboxAdNetworks::~SandboxAdNetworks() {
  // A task may hold the core for a moment: the thread ends first, so the core
  // always goes here, on the owner's thread.
  core_->worker.Stop();
}

AdMobClient& SandboxAdNetworks::admob() { return *core_->admob; }
AudienceNetworkClient& SandboxAdNetworks::audienceNetwork() { return *core_->audienceNetwork; }
UnityAdsClient& SandboxAdNetworks::unityAds() { return *core_->unityAds; }
void SandboxAdNetworks::SetRequestConfiguration(const AdRequest& request) { core_->SetRequestConfiguration(request); }
std::optional<AdRequest> SandboxAdNetworks::LastRequest(SandboxNetwork network) const {
  return core_->LastRequest(network);
}

void SandboxAdNetworks::BeginFrame() {
  // Stored first, so a load that ends as the worker's clock advances is judged by this frame's
  // reachability.
  core_->online.store(core_->engine.device().Reachability() != NetworkReachability::NotReachable);
  core_->worker.Advance(core_->engine.time().realTime);
  core_->UpdateCreative();
}

CreativeResult SandboxAdNetworks::Act(CreativeAction action) { return core_->Act(action); }
std::optional<CreativeView> SandboxAdNetworks::Creative() const { return core_->Creative(); }
std::vector<BannerInfo> SandboxAdNetworks::Banners() const { return core_->Banners(); }
SandboxConfig& SandboxAdNetworks::config() { return *core_->config; }
SandboxWorker& SandboxAdNetworks::worker() { return core_->worker; }
int SandboxAdNetworks::LoadsStarted(SandboxNetwork n, SandboxAdKind k) const { return core_->LoadsStarted(n, k); }
bool SandboxAdNetworks::unityTestMode() const { return core_->unityAds->lastTestMode(); }

}  // namespace marksman::platform
