// AdsManager core: creation, start, the every-frame connectivity test, the
// three initialisation routines, the loaders' schedule, the network priority
// and the 24-hour ad-free period.
#include "ads_services/ads_manager.h"

#include <cstdio>

#include "ads_services/ad_consent.h"
#include "ads_services/firebase_manager.h"
#include "progress/saved_keys.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/key_value_store.h"

namespace marksman {

using namespace platform;

Ref<AdsManager> AdsManager::Instance;
std::atomic<bool> AdsManager::isNetConnected{false};

namespace {

constexpr float kFirstLoaderDelay = 2.0f;  // seconds from scheduling to a loader's first run
constexpr int kDefaultTimeToLoadAds = 3;
constexpr std::int64_t kSecondsPerDay = 86400;

// The public AdMob sample ad units used in test mode.
constexpr const char* kSampleBannerUnit = "ca-app-pub-3940256099942544/6300978111";
constexpr const char* kSampleAppOpenUnit = "ca-app-pub-3940256099942544/3419835294";
constexpr const char* kSampleInterstitialUnit = "ca-app-pub-3940256099942544/1033173712";
constexpr const char* kSampleRewardedUnit = "ca-app-pub-3940256099942544/5224354917";
constexpr const char* kSampleRewardedInterstitialUnit = "ca-app-pub-3940256099942544/5354046379";

// The same six keys that SaveDate writes; CompareDate zeroes them together when the period is
// over.
constexpr const char* kDateKeys[] = {keys::kYear, keys::kMonth, keys::kDay, keys::kHour, keys::kMin, keys::kSec};

std::string DateText(const DateTime& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

// [-][d.]hh:mm:ss
std::string DifferenceText(std::int64_t seconds) {
  const bool negative = seconds < 0;
  // Adding 1 before negating keeps the smallest 64-bit value from overflowing; the 1 is put back
  // once the number is unsigned. For -90061 this gives 90061, printed as "-1.01:01:01".
  std::uint64_t s = negative ? static_cast<std::uint64_t>(-(seconds + 1)) + 1 : static_cast<std::uint64_t>(seconds);
  const std::uint64_t days = s / 86400;
  s %= 86400;
  char buf[64];
  if (days > 0) {
    std::snprintf(buf, sizeof buf, "%s%llu.%02llu:%02llu:%02llu", negative ? "-" : "",
                  static_cast<unsigned long long>(days), static_cast<unsigned long long>(s / 3600),
                  static_cast<unsigned long long>(s % 3600 / 60), static_cast<unsigned long long>(s % 60));
  } else {
    std::snprintf(buf, sizeof buf, "%s%02llu:%02llu:%02llu", negative ? "-" : "", static_cast<unsigned long long>(s / 3600),
                  static_cast<unsigned long long>(s % 3600 / 60), static_cast<unsigned long long>(s % 60));
  }
  return buf;
}

// The remote holder, when it exists.
FirebaseManager* Remote() { return FirebaseManager::Instance.get(); }

// A network's wait condition: the remote values were fetched and enable it.
// The flag is read first, with acquire, so the switch read after it is fresh.
bool FetchedAndEnabled(std::atomic<bool> FirebaseManager::*enabled) {
  if (!FirebaseManager::isVariablesFetched.load(std::memory_order_acquire)) return false;
  FirebaseManager* remote = Remote();
  return remote && (remote->*enabled).load(std::memory_order_relaxed);
}

}  // namespace

// The ad-removal and reward flags are references to the flags in `progress`, so this clears them
// for all code that reads them there.
void AdsManager::ResetStatics() {
  Instance.reset();
  isAdsRemoved = false;
  isAdsRemovedByReward = false;
  isNetConnected = false;
  giveReward = false;
}

// ---------------------------------------------------------------- life

void AdsManager::OnCreate() {
  // The saved removal flag is read before the duplicate test, so a copy created by a later visit
  // to the menu still refreshes the shared state before it goes away.
  KeyValueStore& store = Store();
  if (!store.HasKey(keys::kRemoveAds)) store.SetInt(keys::kRemoveAds, 0);
  const int removeAds = store.GetInt(keys::kRemoveAds);
  if (removeAds == 0) {
    isAdsRemoved = false;
  } else if (removeAds == 1) {
    isAdsRemoved = true;
  } else {
    LogWarning("AdsManager: saved \"RemoveAds\" is " + std::to_string(removeAds) +
               ", neither 0 nor 1; the ad-removal state stays as it was");
  }
  if (Instance.alive() && Instance.get() != this) {
    // A later visit to the menu: the first manager keeps running.
    duplicate_ = true;
    // The copy returns before `ads_` and `engine_` are set. `duplicate_` keeps its OnStart and
    // OnFrame from doing anything, and its OnDestroy finds `ads_` null and leaves the live
    // manager's networks alone.
    Destroy(gameObject());
    return;
  }
  Instance = this;
  // Removing ads from any shop hides the banner this manager shows.
  progress::SetAdsRemovedHook([] {
    // The hook finds the manager at call time instead of capturing `this`, so it does nothing once
    // the manager is gone.
    if (Instance.alive()) Instance->HideBanner();
  });
  engine_ = &Engine::Current();
  engine_->KeepAcrossScenes(gameObject());
  mainThread_ = std::this_thread::get_id();
  ads_ = Ads();
  // The value becomes the repeat interval of every scheduled loader, so it is corrected here,
  // before OnStart can schedule one.
  if (timeToLoadAds < 1) {
    LogError("AdsManager: timeToLoadAds is " + std::to_string(timeToLoadAds) + " s, must be at least 1; using " +
             std::to_string(kDefaultTimeToLoadAds));
    timeToLoadAds = kDefaultTimeToLoadAds;
  }
}

void AdsManager::OnStart() {
  if (duplicate_) return;
  // The sample units must replace the configured ones before the routines below start, since those
  // build the ads from these fields.
  if (testMode) {
    admobAdaptiveBannerId = kSampleBannerUnit;
    admobNormalBannerId = kSampleBannerUnit;
    admobSmartBannerId = kSampleBannerUnit;
    admobMediumRectBannerId = kSampleBannerUnit;
    admobAppOpenId = kSampleAppOpenUnit;
    admobInterstitialId = kSampleInterstitialUnit;
    admobRewardedVideoId = kSampleRewardedUnit;
    admobRewardedInterstitialId = kSampleRewardedInterstitialUnit;
  }
  // The 24-hour period matters only while ads are not removed for good, so the saved date is left
  // untouched otherwise.
  if (!isAdsRemoved) CompareDate();
  SendConsent();
  // The routines below use `ads_` without a null test; this return is what makes that valid.
  if (!ads_) {
    LogWarning("AdsManager: no ad networks are installed; no advertisement this run");
    return;
  }
  // Each network waits in a routine of its own, so one that is disabled or slow to start does not
  // hold up the others.
  StartRoutine("InitializeAdmobAds", InitializeAdmobAds());
  StartRoutine("InitializeFacebookAds", InitializeFacebookAds());
  StartRoutine("LoadUnityAds", LoadUnityAds());
}

void AdsManager::OnFrame() {
  if (duplicate_) return;
  // Runs before the connectivity test, whose early return would otherwise skip it, so a changed
  // choice is passed on both online and offline.
  SendConsent();
  if (Device().Reachability() != NetworkReachability::NotReachable) {
    isNetConnected = true;
    return;
  }
  isNetConnected = false;
  // Repeated on every offline frame, so a banner that appears while the connection is down is
  // taken away too.
  DestroyBanner();
  if (fbBannerAd) HideFacebookBanner();  // the stand-in banner goes offline like the AdMob one
  if (useMediumRectBanner) DestroyMediumRectBanner();
  if (useFbMediumRect) HideFacebookMediumRectBanner();
}

void AdsManager::OnDestroy() {
  // From here on no network callback reaches this manager.
  guard_->Revoke();
  if (ads_) ads_->unityAds().ForgetListener(this);
}

void AdsManager::SendConsent() {
  if (!ads_) return;
  const AdRequest request = ConsentRequest();
  // Both switches share one integer so that another thread reads them as a pair from the same
  // moment. Non-personalised and child-directed together give 1 | 2 = 3.
  const int bits = (request.nonPersonalized ? kNonPersonalizedBit : 0) | (request.childDirected ? kChildDirectedBit : 0);
  // The exchange stores the new bits even when nothing is sent. `sentConsent_` is needed for the
  // first call: `requestBits_` starts as non-personalised, so a player with that setting would
  // look unchanged and the networks would never be told.
  if (requestBits_.exchange(bits, std::memory_order_relaxed) == bits && sentConsent_) return;
  ads_->SetRequestConfiguration(request);
  sentConsent_ = true;
}

AdRequest AdsManager::CurrentRequest() const {
  const int bits = requestBits_.load(std::memory_order_relaxed);
  AdRequest request;
  request.nonPersonalized = (bits & kNonPersonalizedBit) != 0;
  request.childDirected = (bits & kChildDirectedBit) != 0;
  return request;
}

void AdsManager::ScheduleLoader(std::string_view name, void (AdsManager::*loader)()) {
  ScheduleRepeating(name, kFirstLoaderDelay, static_cast<float>(timeToLoadAds), [this, loader] { (this->*loader)(); });
}

// ---------------------------------------------------------------- initialisation

WaitUntil AdsManager::ConsentGiven() {
  return WaitUntil{[this] {
    // The test has a side effect: every poll refreshes the flag that tells the dialog to ask.
    // Callers await this only after their network is fetched and enabled, so the question is not
    // raised for a network that is switched off.
    isWaitingForConsent = !AdConsentAnswered();
    return !isWaitingForConsent;
  }};
}

Routine AdsManager::InitializeAdmobAds() {
  co_await WaitUntil{[] { return FetchedAndEnabled(&FirebaseManager::isAdmob); }};
  co_await ConsentGiven();
  // The choice may have been saved since the last OnFrame, so it is sent again here to reach the
  // networks before the client starts.
  SendConsent();
  ads_->admob().Initialize(Guarded([this](const InitializationStatus&) {
    // The client's thread; the routine below sees it on a later frame.
    isAdsInitialized.store(true, std::memory_order_release);
  }));
  // Waiting on the flag moves the work back to the main thread. The acquire pairs with the release
  // in the callback, and the ads below are built only after initialisation has finished.
  co_await WaitUntil{[this] { return isAdsInitialized.load(std::memory_order_acquire); }};
  InitialzeAdmobBannerAd();
  InitializeAdmobInterstitialAd();
  InitializeAdmobRewardedVideoAd();
  if (useMediumRectBanner) InitialzeAdmobMediumRectBannerAd();
  if (useNativeAd) Log("AdsManager: native advertisements are not offered; useNativeAd changes nothing");
  if (useAppOpenAd) Log("AdsManager: app-open advertisements are not offered; useAppOpenAd changes nothing");
  // This kind is driven by a repeating loader, while the calls above run once from here.
  if (useRewardedInterstitialAd) ScheduleLoader("LoadAdmobRewardedInterstitialAd", &AdsManager::LoadAdmobRewardedInterstitialAd);
}

Routine AdsManager::InitializeFacebookAds() {
  // On other platforms the routine ends here, so no Facebook loader is ever scheduled by it.
  if (Device().Platform() != RuntimePlatform::Android) co_return;
  co_await WaitUntil{[] { return FetchedAndEnabled(&FirebaseManager::isFacebook); }};
  co_await ConsentGiven();
  SendConsent();
  ads_->audienceNetwork().Initialize();
  co_await WaitUntil{[this] { return ads_->audienceNetwork().IsInitialized(); }};
  // The Facebook banner only stands in when AdMob is off.
  FirebaseManager* remote = Remote();
  // The AdMob switch is read once, after Facebook is ready; a later change does not add or remove
  // this loader.
  if (remote && !remote->isAdmob.load()) {
    ScheduleLoader("InitializeAndLoadFacebookBannerAd", &AdsManager::InitializeAndLoadFacebookBannerAd);
  }
  if (useFbMediumRect) {
    ScheduleLoader("InitializeAndLoadFacebookMediumRectBannerAd", &AdsManager::InitializeAndLoadFacebookMediumRectBannerAd);
  }
  ScheduleLoader("InitializeAndLoadFacebookInterstitialAd", &AdsManager::InitializeAndLoadFacebookInterstitialAd);
  ScheduleLoader("InitializeAndLoadFacebookRewardedVideoAd", &AdsManager::InitializeAndLoadFacebookRewardedVideoAd);
}

Routine AdsManager::LoadUnityAds() {
  co_await WaitUntil{[] { return FetchedAndEnabled(&FirebaseManager::isUnity); }};
  co_await ConsentGiven();
  if (!UnityAdId.empty()) InitializeUnityAds();
  // With no game identifier this waits for as long as the manager lives.
  co_await WaitUntil{[this] { return ads_->unityAds().IsInitialized(); }};
  ScheduleLoader("LoadUnityInterstitialAd", &AdsManager::LoadUnityInterstitialAd);
  ScheduleLoader("LoadUnityRewardedVideoAd", &AdsManager::LoadUnityRewardedVideoAd);
}

void AdsManager::InitializeUnityAds() {
  // Checked here as well as in LoadUnityAds because this method is public and can be called
  // without that routine's waits. A second call after initialisation does nothing.
  if (!ads_ || ads_->unityAds().IsInitialized()) return;
  if (!AdConsentAnswered()) {
    LogWarning("AdsManager: Unity Ads waits for the player's advertising choice; not initialised yet");
    return;
  }
  SendConsent();
  // Unity Ads always runs with test mode off, whatever `testMode` says.
  ads_->unityAds().Initialize(UnityAdId, false, this);
}

void AdsManager::OnInitializationComplete() { Log("Unity Ads Initialized Complete."); }

void AdsManager::OnInitializationFailed(UnityAdsInitializationError error, const std::string& message) {
  Log("Unity Ads Initialization Failed:" + std::string(ToString(error)) + "Message: " + message);
}

// ---------------------------------------------------------------- queries

bool AdsManager::IsAdsLoaded() {
  return IsAdmobInterstitialLoaded() || IsUnityInterstitialLoaded() || IsFacebookInterstitialLoaded();
}

bool AdsManager::IsAdsShowed() { return IsAdmobInterstitialClose || IsFBInterstitailClosed || IsUnityInterstitialClose; }

// ---------------------------------------------------------------- the 24-hour period

void AdsManager::SaveDate() {
  // The clock is read once, so all six stored fields describe the same moment even if a second or
  // a day rolls over while they are written.
  const DateTime now = Device().Now();
  KeyValueStore& store = Store();
  store.SetInt(keys::kYear, now.year);
  store.SetInt(keys::kMonth, now.month);
  store.SetInt(keys::kDay, now.day);
  store.SetInt(keys::kHour, now.hour);
  store.SetInt(keys::kMin, now.minute);
  store.SetInt(keys::kSec, now.second);
}

void AdsManager::CompareDate() {
  KeyValueStore& store = Store();
  DateTime stored{store.GetInt(keys::kYear), store.GetInt(keys::kMonth), store.GetInt(keys::kDay),
                  store.GetInt(keys::kHour), store.GetInt(keys::kMin),   store.GetInt(keys::kSec)};
  // Year 0 is also what the reset at the end leaves behind, so an expired period is handled once
  // and later starts stop here. This must come before the validity test, which would otherwise
  // have to judge an all-zero date.
  if (stored.year == 0) return;  // no period stored
  if (!stored.Valid()) {
    // A damaged start must not cost the player the period: it starts again now.
    LogError("AdsManager: the saved start of the ad-free period (" + DateText(stored) +
             ") is no valid date; the 24-hour period starts again now");
    SaveDate();
    isAdsRemovedByReward = true;
    return;
  }
  const DateTime now = Device().Now();
  Log("prev date : " + DateText(stored));
  Log("current date : " + DateText(now));
  const std::int64_t difference = now.ToSeconds() - stored.ToSeconds();
  Log("Difference: " + DifferenceText(difference));
  // Whole days, truncated toward zero: a clock set back counts as no day passed.
  const std::int64_t days = difference / kSecondsPerDay;
  if (days <= 0) {
    isAdsRemovedByReward = true;
    Log("Keep Ads Off");
    return;
  }
  isAdsRemovedByReward = false;
  // Ending the period clears its saved state along with the flag; if the date stayed, the next
  // start would compare it again.
  store.SetInt(keys::kWatchAds, 0);
  for (const char* key : kDateKeys) store.SetInt(key, 0);
  Log("Re-enable ADS");
}

}  // namespace marksman
