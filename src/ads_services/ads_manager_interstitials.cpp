// AdsManager interstitials: the priority walk of ShowInterstitial, the
// background loading on the three networks, and the Unity Ads load and show
// callbacks, which serve the interstitial and the rewarded ad unit alike.
#include "ads_services/ads_manager.h"
#include "ads_services/firebase_manager.h"
#include "ads_services/network_priority.h"
#include "platform/core/time.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace marksman {

using namespace platform;

namespace {
// The three loaded queries test this, so after a removal ShowInterstitial finds no network ready,
// even if an ad is in memory.
bool Removed() { return AdsManager::isAdsRemoved || AdsManager::isAdsRemovedByReward; }
}  // namespace

// ---------------------------------------------------------------- showing

bool AdsManager::InterstitialGapRunning() const {
  // Without a FirebaseManager the built-in default gap applies. Relaxed order is enough because a
  // single number is read and no other data is reached through it.
  const FirebaseManager* remote = FirebaseManager::Instance.get();
  const int gap = remote ? remote->interstitialGapSeconds.load(std::memory_order_relaxed)
                         : FirebaseManager::kDefaultInterstitialGap;
  // A gap of zero or less turns the limit off, and an empty lastInterstitialAt_ means there is no
  // earlier interstitial to measure from.
  if (gap <= 0 || !lastInterstitialAt_) return false;
  const double since = Time::RealNowPrecise() - *lastInterstitialAt_;
  // With a gap of 30 and the last one at 100.0, a call at 129.5 gives 29.5 and is held back, with
  // 29 in the log because the cast drops the fraction. At 130.0 the call goes through.
  if (since >= gap) return false;
  Log("interstitial: " + std::to_string(static_cast<int>(since)) + " s since the last one, the gap is " +
      std::to_string(gap) + " s: none now");
  return true;
}

void AdsManager::ShowInterstitial() {
  // Two full-screen advertisements never follow each other closer than the remote gap.
  if (InterstitialGapRunning()) return;
  // A priority outside 1 to 3 (or none fetched) gives no order: no advertisement.
  for (AdNetwork network : NetworkPriority(CurrentAdsPriority())) {
    // This stays empty when the network has nothing ready, which passes the turn to the next in
    // order. If the first is empty and the second is loaded, the second is shown and the third is
    // not asked.
    std::optional<InterstitialAdnetwork> chosen;
    switch (network) {
      case AdNetwork::Admob:
        if (IsAdmobInterstitialLoaded()) chosen = InterstitialAdnetwork::AdmobInterstitial;
        break;
      case AdNetwork::Unity:
        if (IsUnityInterstitialLoaded()) chosen = InterstitialAdnetwork::UnityInterstitial;
        break;
      case AdNetwork::Facebook:
        if (IsFacebookInterstitialLoaded()) chosen = InterstitialAdnetwork::FacebookInterstitial;
        break;
    }
    if (!chosen) continue;
    // The gap counts from the request to show, not from the close. The condition repeats the one
    // in ShowInterstitialAd, so a call that would be turned away there does not start the gap.
    if (!isAdsRemoved && isNetConnected) lastInterstitialAt_ = Time::RealNowPrecise();
    // Returning ends the walk, so one call asks for at most one interstitial.
    return ShowInterstitialAd(*chosen);
  }
}

bool AdsManager::IsAdmobInterstitialLoaded() {
  if (Removed()) return false;
  // Readiness comes from the ad object itself. Unity and Facebook are judged by flags that their
  // callbacks keep up to date.
  return admobInterstitialAd && admobInterstitialAd->IsLoaded();
}

bool AdsManager::IsUnityInterstitialLoaded() {
  if (Removed()) return false;
  return isUnityInterstitialReady;
}

bool AdsManager::IsFacebookInterstitialLoaded() {
  if (Removed()) return false;
  return isFbInterstitialLoaded;
}

// The result says whether Show was called, not whether the ad appeared. ShowInterstitialAd uses
// that to decide on a fallback.
bool AdsManager::TryShowAdmobInterstitial() {
  if (!admobInterstitialAd || !admobInterstitialAd->IsLoaded()) return false;
  admobInterstitialAd->Show();
  return true;
}

bool AdsManager::TryShowUnityInterstitial() {
  if (!ads_ || !ads_->unityAds().IsInitialized() || !isUnityInterstitialReady) return false;
  // Passing this as the listener brings the outcome to the OnUnityAdsShow methods. The ready flag
  // stays true until one of them reports completion or failure.
  ads_->unityAds().Show(unityInterstitialId, this);
  return true;
}

void AdsManager::ShowInterstitialAd(InterstitialAdnetwork network) {
  // The 24-hour flag is not tested here: ShowInterstitial has excluded it.
  if (isAdsRemoved || !isNetConnected) return;
  switch (network) {
    case InterstitialAdnetwork::AdmobInterstitial: TryShowAdmobInterstitial(); return;
    case InterstitialAdnetwork::UnityInterstitial: TryShowUnityInterstitial(); return;
    case InterstitialAdnetwork::FacebookInterstitial:
      if (isFbInterstitialLoaded && fbInterstitialAd) fbInterstitialAd->Show();
      return;
    case InterstitialAdnetwork::UnityVideoOrAdmobInterstitial:
      // AdMob is tried only if Unity was not asked to show. A Unity show that fails later, in its
      // callback, does not fall back to AdMob.
      if (!TryShowUnityInterstitial()) TryShowAdmobInterstitial();
      return;
  }
}

// ---------------------------------------------------------------- AdMob

void AdsManager::InitializeAdmobInterstitialAd() {
  // Removed at set-up time: no AdMob interstitial for the rest of the run.
  if (Removed()) return;
  if (admobInterstitialId.empty()) {
    Log("Admob Interstitial ID Cannot Be Empty...");
    return;
  }
  // One ad object serves the whole run of reloads, so its handlers are attached here and not on
  // each load.
  if (!admobInterstitialAd) admobInterstitialAd = ads_->admob().CreateInterstitialAd(admobInterstitialId);
  admobInterstitialAd->OnAdLoaded.Set(Guarded([this] { HandleOnInterstitialAdLoaded(); }));
  admobInterstitialAd->OnAdFailedToLoad.Set(Guarded([this](const std::string& m) { HandleOnInterstitialAdFailedToLoad(m); }));
  admobInterstitialAd->OnAdClosed.Set(Guarded([this] { HandleOnInterstitialAdClosed(); }));
  ScheduleLoader("LoadAndRequestInterstitial", &AdsManager::LoadAndRequestInterstitial);
}

// A close does not reload at once. HandleOnInterstitialAdClosed clears the loading flag, and the
// next run of this loader, finding nothing loaded, sends a new request.
void AdsManager::LoadAndRequestInterstitial() {
  // The removal flags are not tested: an interstitial set up before a removal
  // keeps reloading, but the queries never report it.
  if (isLoadingAdmobInterstitial || !isNetConnected || !admobInterstitialAd || admobInterstitialAd->IsLoaded()) return;
  admobInterstitialAd->LoadAd(CurrentRequest());
  isLoadingAdmobInterstitial = true;
  // The close flag is true only from a close until the next request goes out.
  IsAdmobInterstitialClose = false;
}

void AdsManager::HandleOnInterstitialAdLoaded() {
  isLoadingAdmobInterstitial = false;
  Log("HandleOnInterstitialAdLoaded event received... Interstitial Ad Loaded...");
}

void AdsManager::HandleOnInterstitialAdFailedToLoad(const std::string& message) {
  isLoadingAdmobInterstitial = false;
  Log("HandleOnInterstitialAdFailedToLoad event received with message: " + message);
}

void AdsManager::HandleOnInterstitialAdClosed() {
  isLoadingAdmobInterstitial = false;
  Log("HandleOnInterstitialAdClosed event received");
  IsAdmobInterstitialClose = true;
}

// ---------------------------------------------------------------- Facebook

void AdsManager::InitializeAndLoadFacebookInterstitialAd() {
  // The close and destroyed handlers below call this method again, so they must clear the loading
  // and loaded flags first or the reload would stop here.
  if (isLoadingFacebookInterstitial || !isNetConnected || Removed() || isFbInterstitialLoaded) return;
  if (fbInterstitialId.empty()) {
    Log("Facebook Interstitial Id Can't Be Empty..");
  } else {
    fbInterstitialAd = ads_->audienceNetwork().CreateInterstitialAd(fbInterstitialId);
    fbInterstitialAd->Register(gameObject());
    fbInterstitialAd->InterstitialAdDidLoad.Set(Guarded([this] {
      isFbInterstitialLoaded = true;
      // This flag lets the activity-destroyed handler recognise a normal close. The similarly
      // named IsFBInterstitailClosed differs: it is set on both endings.
      isFbInterstititalClosed = false;
      isLoadingFacebookInterstitial = false;
      IsFBInterstitailClosed = false;
      Log("Facebook Interstitial Ad Loaded.");
    }));
    // No retry starts here; clearing the flags only allows the next call to build a new ad.
    fbInterstitialAd->InterstitialAdDidFailWithError.Set(Guarded([this](const std::string& error) {
      isLoadingFacebookInterstitial = false;
      isFbInterstitialLoaded = false;
      isFbInterstititalClosed = false;
      Log("Facebook Interstitial Ad Failed To Load With Error: " + error);
    }));
    fbInterstitialAd->InterstitialAdDidClose.Set(Guarded([this] {
      Log("Interstitial Ad Closed.");
      isLoadingFacebookInterstitial = false;
      IsFBInterstitailClosed = true;
      isFbInterstitialLoaded = false;
      isFbInterstititalClosed = true;
      InitializeAndLoadFacebookInterstitialAd();
    }));
    fbInterstitialAd->InterstitialAdActivityDestroyed.Set(Guarded([this] {
      // After a normal close this follows the close and changes nothing.
      if (isFbInterstititalClosed) return;
      Log("Interstitial activity destroyed without being closed first.");
      isLoadingFacebookInterstitial = false;
      IsFBInterstitailClosed = true;
      isFbInterstitialLoaded = false;
      isFbInterstititalClosed = false;
      InitializeAndLoadFacebookInterstitialAd();
    }));
    fbInterstitialAd->LoadAd();
  }
  // Set even with an empty ID. No handler exists in that case to clear it, so the message is
  // logged once and later calls return early.
  isLoadingFacebookInterstitial = true;
}

// ---------------------------------------------------------------- Unity Ads

void AdsManager::LoadUnityInterstitialAd() {
  // IsUnityInterstitialClose is cleared when a load starts and also when one is already running.
  // The early return for offline, removed or ready leaves it as it was.
  if (!isUnityInterstitialLoading) {
    if (!isNetConnected || Removed() || isUnityInterstitialReady) return;
    Log("Loading Unity Ad: " + unityInterstitialId);
    ads_->unityAds().Load(unityInterstitialId, this);
    isUnityInterstitialLoading = true;
  }
  IsUnityInterstitialClose = false;
}

// Both Unity ad units report through the same listener, so the ID decides which pair of flags
// changes, and an ID matching neither is ignored. With ready false both flags end up false, which
// lets that unit's loader ask again.
void AdsManager::UnityLoadEnded(const std::string& adUnitId, bool ready) {
  if (adUnitId == unityInterstitialId) {
    isUnityInterstitialLoading = false;
    isUnityInterstitialReady = ready;
  } else if (adUnitId == unityRewardedId) {
    isUnityRewardedLoading = false;
    isUnityRewardedReady = ready;
  }
}

void AdsManager::OnUnityAdsAdLoaded(const std::string& adUnitId) {
  UnityLoadEnded(adUnitId, true);
  Log("Unity Ad: " + adUnitId + " Loaded");
}

void AdsManager::OnUnityAdsFailedToLoad(const std::string& adUnitId, UnityAdsLoadError error,
                                        const std::string& message) {
  UnityLoadEnded(adUnitId, false);
  Log("Error loading Ad Unit: " + adUnitId + " Error: " + std::string(ToString(error)) + " Message: " + message);
}

void AdsManager::OnUnityAdsShowFailure(const std::string& adUnitId, UnityAdsShowError error,
                                       const std::string& message) {
  // A failed show counts as a failed load: the ready flag drops and the unit has to be loaded
  // again before another show. No reward is given on this path.
  UnityLoadEnded(adUnitId, false);
  Log("Error showing Ad Unit: " + adUnitId + "Error: " + std::string(ToString(error)) + " Message: " + message);
}

void AdsManager::OnUnityAdsShowStart(const std::string&) {}
void AdsManager::OnUnityAdsShowClick(const std::string&) {}

void AdsManager::OnUnityAdsShowComplete(const std::string& adUnitId, UnityAdsShowCompletionState state) {
  if (adUnitId == unityInterstitialId) {
    // Skipped or watched, the interstitial is over.
    isUnityInterstitialLoading = false;
    // No load starts here; clearing ready is what lets the next LoadUnityInterstitialAd through.
    isUnityInterstitialReady = false;
    IsUnityInterstitialClose = true;
    return;
  }
  if (adUnitId != unityRewardedId) return;
  // Only a fully watched ad earns the reward. After any other end state the flags below are still
  // cleared, so the next ad can load.
  if (state == UnityAdsShowCompletionState::Completed) {
    GiveReward();
    Log("Unity Ads Rewarded Ad Completed");
  }
  isUnityRewardedLoading = false;
  isUnityRewardedReady = false;
}

}  // namespace marksman
