// The sandbox Unity Ads: initialisation, load callbacks and show failures on
// the worker thread; show start, click and complete on the main thread.
#include <algorithm>

#include "platform/ads/sandbox_ads_core.h"
#include "platform/core/log.h"

namespace marksman::platform {

namespace {
// Simulates Unity Ads around a list of loaded unit names: Load adds a name after a successful
// roll, and Show needs it there and removes it once the creative is up. Listeners are plain
// pointers, so each callback runs through a CallbackGuard kept for that listener, and a listener
// must be forgotten before it is destroyed. Initialisation, load and show-failure callbacks arrive
// on the worker thread, show start and completion on the main thread. `mutex_` covers the unit
// list and the guards, and is not held while a listener runs.
constexpr SandboxNetwork kNet = SandboxNetwork::UnityAds;
}  // namespace

std::string_view ToString(UnityAdsInitializationError error) {
  switch (error) {
    case UnityAdsInitializationError::Unknown: return "UNKNOWN";
    case UnityAdsInitializationError::InternalError: return "INTERNAL_ERROR";
    case UnityAdsInitializationError::InvalidArgument: return "INVALID_ARGUMENT";
    case UnityAdsInitializationError::AdBlockerDetected: return "AD_BLOCKER_DETECTED";
  }
  return "UNKNOWN";
}

// Matches the exact upper-case names through ToString, so the two directions cannot drift apart. A
// new enumerator must also be added to this list, or its name will not parse.
std::optional<UnityAdsInitializationError> ParseUnityAdsInitializationError(std::string_view name) {
  for (auto e : {UnityAdsInitializationError::Unknown, UnityAdsInitializationError::InternalError,
                 UnityAdsInitializationError::InvalidArgument, UnityAdsInitializationError::AdBlockerDetected}) {
    if (ToString(e) == name) return e;
  }
  return std::nullopt;
}

std::string_view ToString(UnityAdsLoadError error) {
  switch (error) {
    case UnityAdsLoadError::Unknown: return "UNKNOWN";
    case UnityAdsLoadError::InitializeFailed: return "INITIALIZE_FAILED";
    case UnityAdsLoadError::InternalError: return "INTERNAL_ERROR";
    case UnityAdsLoadError::InvalidArgument: return "INVALID_ARGUMENT";
    case UnityAdsLoadError::NoFill: return "NO_FILL";
    case UnityAdsLoadError::Timeout: return "TIMEOUT";
  }
  return "UNKNOWN";
}

std::string_view ToString(UnityAdsShowError error) {
  switch (error) {
    case UnityAdsShowError::Unknown: return "UNKNOWN";
    case UnityAdsShowError::NotInitialized: return "NOT_INITIALIZED";
    case UnityAdsShowError::NotReady: return "NOT_READY";
    case UnityAdsShowError::VideoPlayerError: return "VIDEO_PLAYER_ERROR";
    case UnityAdsShowError::InvalidArgument: return "INVALID_ARGUMENT";
    case UnityAdsShowError::NoConnection: return "NO_CONNECTION";
    case UnityAdsShowError::AlreadyShowing: return "ALREADY_SHOWING";
    case UnityAdsShowError::InternalError: return "INTERNAL_ERROR";
    case UnityAdsShowError::Timeout: return "TIMEOUT";
  }
  return "UNKNOWN";
}

std::string_view ToString(UnityAdsShowCompletionState state) {
  switch (state) {
    case UnityAdsShowCompletionState::Skipped: return "SKIPPED";
    case UnityAdsShowCompletionState::Completed: return "COMPLETED";
    case UnityAdsShowCompletionState::Unknown: return "UNKNOWN";
  }
  return "UNKNOWN";
}

// Finds or makes the guard for a listener, so its pending callbacks all share one. A null listener
// gets an entry too.
std::shared_ptr<CallbackGuard> SandboxUnityAds::GuardFor(const void* listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [l, g] : guards_) {
    if (l == listener) return g;
  }
  auto guard = std::make_shared<CallbackGuard>();
  guards_.emplace_back(listener, guard);
  return guard;
}

void SandboxUnityAds::ForgetListener(const void* listener) {
  std::shared_ptr<CallbackGuard> guard;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(guards_.begin(), guards_.end(), [&](const auto& p) { return p.first == listener; });
    if (it == guards_.end()) return;
    guard = it->second;
    guards_.erase(it);
  }
  // Pending callbacks hold this same guard, so revoking it reaches them too. It is done outside
  // `mutex_` because a callback may call Load or Show, which need that mutex. If the listener is
  // used again, it gets a fresh guard.
  guard->Revoke();
}

bool SandboxUnityAds::IsRewardedUnit(const std::string& adUnitId) const {
  auto core = core_.lock();
  if (!core) return false;
  // Read from the live settings on each call. A unit that is not listed counts as an interstitial,
  // both when loading and when showing.
  return core->config->Read([&](const SandboxSettings& s) {
    return std::find(s.unityRewardedUnits.begin(), s.unityRewardedUnits.end(), adUnitId) != s.unityRewardedUnits.end();
  });
}

void SandboxUnityAds::Initialize(const std::string& gameId, bool testMode, UnityAdsInitializationListener* listener) {
  auto core = core_.lock();
  if (!core) return;
  if (initialized_.load() || initializing_.exchange(true)) {
    Log("sandbox: Unity Ads is already initialised or initialising");
    return;
  }
  lastTestMode_.store(testMode);
  NetworkInitSettings init = core->InitSettings(kNet);
  // The cast gives the address of the whole object, whichever interface the pointer came through.
  // If an object at 0x1000 has its load interface at 0x1008, both lead to the key 0x1000, so one
  // ForgetListener call with that address covers all its roles.
  auto guard = GuardFor(dynamic_cast<const void*>(listener));
  core->PostWorker(init.latency, [this, guard, listener, gameId, init] {
    if (gameId.empty() || !init.succeed) {
      // Cleared before the listener hears of the failure, so it can call Initialize again from
      // inside the callback.
      initializing_.store(false);
      // An empty game identifier wins over the settings, even when they say to succeed. Otherwise
      // the configured name is parsed, and one that does not match, such as "NO_FILL", becomes
      // Unknown.
      auto error = gameId.empty() ? UnityAdsInitializationError::InvalidArgument
                                  : ParseUnityAdsInitializationError(init.error).value_or(UnityAdsInitializationError::Unknown);
      std::string message = gameId.empty() ? std::string("the game identifier is empty") : init.message;
      guard->Run([&] {
        if (listener) listener->OnInitializationFailed(error, message);
      });
      return;
    }
    // Set before the callback, so a listener that checks IsInitialized or calls Show from it sees
    // the client ready.
    initialized_.store(true, std::memory_order_release);
    guard->Run([&] {
      if (listener) listener->OnInitializationComplete();
    });
  });
}

void SandboxUnityAds::Load(const std::string& adUnitId, UnityAdsLoadListener* listener) {
  auto core = core_.lock();
  if (!core) return;
  const SandboxAdKind kind = IsRewardedUnit(adUnitId) ? SandboxAdKind::Rewarded : SandboxAdKind::Interstitial;
  core->CountLoad(kNet, kind);
  auto guard = GuardFor(dynamic_cast<const void*>(listener));
  SandboxAdsCore* c = core.get();
  core->PostWorker(core->Latency(kNet, kind), [this, c, guard, listener, adUnitId, kind] {
    // Checked when the load completes, not when it is requested. If both start together, a load
    // with latency 2 succeeds past an initialisation taking 1, while a load with latency 0.5 fails
    // here.
    if (!IsInitialized()) {
      guard->Run([&] {
        if (listener) listener->OnUnityAdsFailedToLoad(adUnitId, UnityAdsLoadError::InitializeFailed, "Unity Ads is not initialized");
      });
      return;
    }
    auto failure = c->Roll(kNet, kind);
    if (failure) {
      guard->Run([&] {
        if (listener) listener->OnUnityAdsFailedToLoad(adUnitId, UnityAdsLoadError::NoFill, *failure);
      });
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Names are kept once, so loading a unit twice before showing it still allows only one show.
      if (std::find(loadedUnits_.begin(), loadedUnits_.end(), adUnitId) == loadedUnits_.end()) {
        loadedUnits_.push_back(adUnitId);
      }
    }
    guard->Run([&] {
      if (listener) listener->OnUnityAdsAdLoaded(adUnitId);
    });
  });
}

void SandboxUnityAds::Show(const std::string& adUnitId, UnityAdsShowListener* listener) {
  auto core = core_.lock();
  if (!core) return;
  SandboxAdsCore* c = core.get();
  auto guard = GuardFor(dynamic_cast<const void*>(listener));
  // Failures are posted, so the listener is not called from inside Show, and `fail` may be used
  // below while `mutex_` is held.
  auto fail = [c, guard, listener, adUnitId](UnityAdsShowError error, std::string message) {
    c->PostWorker(0.0, [guard, listener, adUnitId, error, message] {
      guard->Run([&] {
        if (listener) listener->OnUnityAdsShowFailure(adUnitId, error, message);
      });
    });
  };
  if (!IsInitialized()) return fail(UnityAdsShowError::NotInitialized, "Unity Ads is not initialized");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(loadedUnits_.begin(), loadedUnits_.end(), adUnitId) == loadedUnits_.end()) {
      return fail(UnityAdsShowError::NotReady, "the ad unit " + adUnitId + " is not loaded");
    }
  }
  const CreativeKind kind = IsRewardedUnit(adUnitId) ? CreativeKind::Rewarded : CreativeKind::Interstitial;
  CreativeHooks hooks;
  // Unity Ads has no separate reward callback: the Completed state is what tells the game a
  // rewarded unit was earned. The other hooks stay empty, and the core treats a lost screen
  // without a hook as a skip.
  hooks.onClosed = [c, guard, listener, adUnitId](bool completed) {
    auto state = completed ? UnityAdsShowCompletionState::Completed : UnityAdsShowCompletionState::Skipped;
    c->PostMain([guard, listener, adUnitId, state] {
      guard->Run([&] {
        if (listener) listener->OnUnityAdsShowComplete(adUnitId, state);
      });
    });
  };
  if (!core->ShowCreative(kNet, kind, adUnitId, std::move(hooks))) {
    return fail(UnityAdsShowError::AlreadyShowing, "another advertisement is on screen");
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Removed only after the creative is accepted, so a unit refused with AlreadyShowing stays
    // loaded for another try.
    std::erase(loadedUnits_, adUnitId);
  }
  // Queued for the next frame, so the start callback comes after Show has returned.
  c->PostMain([guard, listener, adUnitId] {
    guard->Run([&] {
      if (listener) listener->OnUnityAdsShowStart(adUnitId);
    });
  });
}

}  // namespace marksman::platform
