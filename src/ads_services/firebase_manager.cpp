/*
 * Keeps one holder of the remote values across scenes and refreshes them whenever the device comes
 * online. OnFrame watches the connection and starts a chain of asynchronous steps: dependency
 * check, defaults, fetch, activation, and finally the copy into atomic fields. The steps after the
 * first run as continuations, so they share the flags and values with the main thread. Going
 * offline advances phase_, and a continuation that carries an older number drops its result. The
 * values count as fetched only while isVariablesFetched is set.
 */
#include "ads_services/firebase_manager.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace marksman {

using namespace platform;

Ref<FirebaseManager> FirebaseManager::Instance;
std::atomic<bool> FirebaseManager::isInitialized{false};
std::atomic<bool> FirebaseManager::isVariablesFetched{false};

namespace {

// The defaults the holder registers, in the order it registers them.
std::vector<std::pair<std::string, ConfigDefault>> RemoteDefaults() {
  // The two cross-promotion links that CopyFetchedValues reads are not registered here.
  return {{"NextToMenu", true},  {"Menu_Ads", true},  {"Ads_Priority", std::int32_t{1}},
          {"Admob_Ads", true},   {"Unity_Ads", true}, {"Facebook_Ads", true},
          {"Interstitial_Gap_Seconds", FirebaseManager::kDefaultInterstitialGap}, {"Under_Age", false}};
}

constexpr std::int64_t kDefaultPriority = 1;

// A remote switch; a value that is no bool is logged and the registered default (true) applies.
bool RemoteBool(RemoteConfig& rc, const char* key) {
  // The fallback is fixed in this function and not looked up in RemoteDefaults. "Under_Age" is
  // registered as false, yet an unreadable value for it gives true.
  ConfigValue v = rc.GetValue(key);
  if (auto b = v.TryBoolean()) return *b;
  LogError(std::string("remote config: \"") + key + "\" is \"" + v.StringValue() +
           "\", not true or false; using the default true");
  return true;
}

std::string ThrottledText(const DateTime& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

}  // namespace

// Statics outlive the components, so this puts them back to the state before a first holder has
// started.
void FirebaseManager::ResetStatics() {
  Instance.reset();
  isInitialized = false;
  isVariablesFetched = false;
}

void FirebaseManager::OnStart() {
  // Only the first holder gets past this test. A copy must return before the stores below, because
  // the flags are static and it would lower those of the running holder.
  if (!Instance.alive()) {
    Instance = this;
    Engine::Current().KeepAcrossScenes(gameObject());
  } else {
    // A later menu visit's copy: the first holder keeps running, and the
    // flags it raised stay up.
    Destroy(gameObject());
    return;
  }
  isInitialized.store(false);
  isVariablesFetched.store(false);
  // May be null; the methods that start a request or log an event test it first.
  online_ = Online();
  if (!online_ && Instance == this) {
    LogWarning("FirebaseManager: no online services are installed; remote values stay as they are");
  }
}

void FirebaseManager::OnDestroy() {
  // No continuation of ours may run once we are gone.
  guard_->Revoke();
}

void FirebaseManager::OnFrame() {
  // A copy that is going away does nothing more.
  if (gameObject().destroyRequested()) return;
  if (Device().Reachability() != NetworkReachability::NotReachable) {
    // The flag makes the start happen once per online phase and not on each frame. It is set even
    // when no services are installed.
    if (!isStartInitializeFirebase) {
      FireBaseInitilization();
      isStartInitializeFirebase = true;
    }
    return;
  }
  // The flag is still set only on the first offline frame, so an outage of 500 frames advances the
  // phase by one. A fetch begun in phase 0 then finds phase_ at 1 and is dropped.
  if (isStartInitializeFirebase) phase_.fetch_add(1, std::memory_order_acq_rel);
  isStartInitializeFirebase = false;
  // Repeated on each offline frame, so a flag raised by a continuation that had already passed its
  // phase check is lowered again on the next one.
  isInitialized.store(false);
  isVariablesFetched.store(false, std::memory_order_release);
}

void FirebaseManager::FireBaseInitilization() {
  if (!online_) return;
  // The lambda captures a raw this, which the guard protects: it is shared, so it outlives the
  // component, and after OnDestroy has revoked it the body no longer runs.
  auto guard = guard_;
  // Read before the request starts. Read inside the continuation it would match the current phase
  // and a late result would pass.
  const int phase = phase_.load(std::memory_order_acquire);
  online_->app().CheckAndFixDependenciesAsync().ContinueWith([this, guard, phase](const Task<DependencyStatus>& check) {
    guard->Run([&] {
      // Worker thread from here on.
      if (PhaseOver(phase)) return;
      DependencyStatus status = check.Result();
      if (status != DependencyStatus::Available) {
        LogError("Could not resolve all Firebase dependencies: " + std::string(ToString(status)));
        isInitialized.store(false);
        return;
      }
      // The default app is obtained first, then the defaults are handed over, then the fetch
      // starts. The task of SetDefaultsAsync is not waited for.
      online_->app().DefaultInstance();
      online_->remoteConfig().SetDefaultsAsync(RemoteDefaults());
      Log("Remote-Config Ready!");
      FetchRemoteConfigDataAsync();
      Log("Firebase Successfully Initialized...");
      // Raised when the fetch has been started, not when it has finished; isVariablesFetched tells
      // when the values are there.
      isInitialized.store(true);
    });
  });
}

Task<Nothing> FirebaseManager::FetchRemoteConfigDataAsync() {
  if (!online_) return {};
  Log("Fetching Remote-Config Data...");
  auto guard = guard_;
  const int phase = phase_.load(std::memory_order_acquire);
  // The returned task covers the fetch and the status check. An activation started by that check
  // runs on separately, so the end of this task does not mean that the values have been copied.
  return online_->remoteConfig().FetchAsync(0.0).ContinueWith([this, guard, phase](const Task<Nothing>& fetch) {
    guard->Run([&] {
      if (!PhaseOver(phase)) CheckStatusOfFetching(fetch);
    });
  });
}

// True means that the caller must drop its result. The acquire load pairs with the fetch_add in
// OnFrame.
bool FirebaseManager::PhaseOver(int phase) const {
  if (phase == phase_.load(std::memory_order_acquire)) return false;
  Log("remote config: a result of an online phase that has ended is dropped");
  return true;
}

void FirebaseManager::CheckStatusOfFetching(const Task<Nothing>& /*fetch*/) {
  // The outcome is read from the service's info, not from the finished task.
  RemoteConfig& rc = online_->remoteConfig();
  // Taken once, so the status, the failure reason and the throttle end come from the same reading.
  const ConfigInfo info = rc.Info();
  switch (info.lastFetchStatus) {
    case LastFetchStatus::Success: {
      // The values are read once the activation has finished, so they are the
      // fetched ones whatever the service's timing.
      auto guard = guard_;
      const int phase = phase_.load(std::memory_order_acquire);
      rc.ActivateAsync().ContinueWith([this, guard, phase](const Task<bool>&) {
        guard->Run([&] {
          if (!PhaseOver(phase)) CopyFetchedValues();
        });
      });
      return;
    }
    // Here and on failure only the menu switch is forced to true; the other values keep what they
    // last held.
    case LastFetchStatus::Pending:
      Log("Latest Fetch Call Still Pending...");
      isMenuAds.store(true);
      isVariablesFetched.store(false);
      return;
    case LastFetchStatus::Failure:
      // The reason decides only what is logged: throttled, failed or anything else, the state set
      // below is the same.
      if (info.lastFetchFailureReason == FetchFailureReason::Throttled) {
        Log("Fetch Throttled Until " + ThrottledText(info.throttledEndTime));
      } else if (info.lastFetchFailureReason == FetchFailureReason::Error) {
        Log("Fetch Failed For Unknown Reason...");
      }
      isMenuAds.store(true);
      isVariablesFetched.store(false);
      return;
  }
}

void FirebaseManager::CopyFetchedValues() {
  RemoteConfig& rc = online_->remoteConfig();
  ConfigValue priority = rc.GetValue("Ads_Priority");
  std::int64_t wide = kDefaultPriority;
  if (auto v = priority.TryLong()) {
    wide = *v;
  } else {
    LogError("remote config: \"Ads_Priority\" is \"" + priority.StringValue() +
             "\", not a whole number; using the default 1");
  }
  // Only the low 16 bits are kept, as the field is 16 bits wide.
  const auto low = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(wide) & 0xFFFFu));
  // Checked after the cut to 16 bits: 40000 has become -25536 and is warned about, while 65537 has
  // become 1 and passes. A value outside the range is stored all the same.
  if (low < 1 || low > 3) {
    LogWarning("remote config: \"Ads_Priority\" " + std::to_string(low) +
               " is outside 1 to 3: no advertisement will be shown");
  }
  // Relaxed order is enough for these stores because the release store at the end publishes them
  // together. A new value must be stored before that one, and readers must load the flag with
  // acquire.
  adsPriority.store(low, std::memory_order_relaxed);
  nextToMenu.store(RemoteBool(rc, "NextToMenu"), std::memory_order_relaxed);
  isMenuAds.store(RemoteBool(rc, "Menu_Ads"), std::memory_order_relaxed);
  isAdmob.store(RemoteBool(rc, "Admob_Ads"), std::memory_order_relaxed);
  isUnity.store(RemoteBool(rc, "Unity_Ads"), std::memory_order_relaxed);
  isFacebook.store(RemoteBool(rc, "Facebook_Ads"), std::memory_order_relaxed);
  // An unreadable switch errs on the children's side.
  isUnderAge.store(RemoteBool(rc, "Under_Age"), std::memory_order_relaxed);
  crossPromotionImageLink.store(rc.GetValue("Cross_Promotion_Image_Link").StringValue(), std::memory_order_relaxed);
  crossPromotionStoreLink.store(rc.GetValue("Cross_Promotion_Store_Link").StringValue(), std::memory_order_relaxed);
  std::int32_t gap = kDefaultInterstitialGap;
  ConfigValue gapValue = rc.GetValue("Interstitial_Gap_Seconds");
  // Both ends are allowed: 0 and 86400 pass, while -1, 86401 and text give the default. Testing
  // the 64-bit value before the cast keeps the narrowing to 32 bits lossless.
  if (auto v = gapValue.TryLong(); v && *v >= 0 && *v <= 24 * 3600) {
    gap = static_cast<std::int32_t>(*v);
  } else {
    LogError("remote config: \"Interstitial_Gap_Seconds\" is \"" + gapValue.StringValue() +
             "\", must be whole seconds from 0 to 86400; using " + std::to_string(kDefaultInterstitialGap));
  }
  interstitialGapSeconds.store(gap, std::memory_order_relaxed);
  Log("Fetched Successfully...");
  // Last, and with release: whoever sees the flag sees the values above.
  isVariablesFetched.store(true, std::memory_order_release);
}

// Depends only on installed services, not on the connection or on isInitialized; without services
// the event is logged as a warning and not kept for later.
void FirebaseManager::LogCustomEvent(std::string_view eventName) {
  if (!online_) {
    LogWarning("FirebaseManager: no online services; analytics event \"" + std::string(eventName) + "\" not recorded");
    return;
  }
  online_->analytics().LogEvent(eventName);
}

}  // namespace marksman
