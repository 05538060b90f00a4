// AdsManager rewarded advertisements: loading on the three networks, showing
// on a chosen one, and the reward dispatch.
#include "ads_services/ads_manager.h"
#include "ads_services/reward_dispatch.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace marksman {

using namespace platform;

// ---------------------------------------------------------------- showing

bool AdsManager::IsAdmobRewardedVideoLoaded() { return rewardVideoAd && rewardVideoAd->IsLoaded(); }
bool AdsManager::IsFacebookRewardedVideoLoaded() { return isFbRewardedLoaded; }
// This flag is shared with the Unity callbacks: UnityLoadEnded sets it from the load result, and
// the end of a show clears it.
bool AdsManager::IsUnityRewardedVideoLoaded() { return isUnityRewardedReady; }

bool AdsManager::TryShowAdmobRewarded() {
  if (!rewardVideoAd || !rewardVideoAd->IsLoaded()) return false;
  rewardVideoAd->Show();
  return true;
}

bool AdsManager::TryShowRewardedInterstitial() {
  // The local copy keeps the ad alive during the show, because the handler for a presented ad sets
  // the field to null while the ad is still on screen.
  auto ad = rewardedInterstitialAd.load();
  if (!ad) return false;
  // The reward callback belongs to this one show. It only raises giveReward through
  // HandleRewardedInterstitialEarned and grants nothing itself.
  ad->Show(Guarded([this](const AdReward&) { HandleRewardedInterstitialEarned(); }));
  return true;
}

bool AdsManager::TryShowUnityRewarded() {
  // ads_ is tested before use, so a call made while it is null returns false and the combined
  // choice moves on to AdMob.
  if (!ads_ || !ads_->unityAds().IsInitialized() || !isUnityRewardedReady) return false;
  ads_->unityAds().Show(unityRewardedId, this);
  return true;
}

void AdsManager::ShowRewardedVideoAd(RewardedAdnetwork network) {
  // Neither connectivity nor the removal flags are tested: the callers test
  // connectivity, and rewarded advertisements stay on after a removal.
  switch (network) {
    case RewardedAdnetwork::AdmobRewardedVideo: TryShowAdmobRewarded(); return;
    case RewardedAdnetwork::AdmobRewardedInterstitial: TryShowRewardedInterstitial(); return;
    case RewardedAdnetwork::UnityRewardedVideo: TryShowUnityRewarded(); return;
    case RewardedAdnetwork::FacebookRewardedVideo:
      if (isFbRewardedLoaded && fbRewardedVideoAd) fbRewardedVideoAd->Show();
      return;
    case RewardedAdnetwork::UnityRewardedVideoOrAdmobRewardedVideoOrRewardedInterstitial:
      // The first success ends the chain, so at most one ad is shown. With Unity not ready and an
      // AdMob video loaded, the video plays and the rewarded interstitial is not considered.
      if (TryShowUnityRewarded() || TryShowAdmobRewarded()) return;
      // The last resort is tried only when useRewardedInterstitialAd allows it. If it has no ad
      // either, the call ends without telling the caller.
      if (useRewardedInterstitialAd) TryShowRewardedInterstitial();
      return;
  }
}

// The type is read when the reward arrives, not when the ad starts, so currentRewardAdType must
// keep its value until the ad is over. Unity and Facebook grant through here directly, while the
// AdMob handlers raise giveReward instead.
void AdsManager::GiveReward() { RewardDispatch::Grant(currentRewardAdType); }

// ---------------------------------------------------------------- AdMob rewarded video

void AdsManager::InitializeAdmobRewardedVideoAd() {
  // With an empty ID the loader is not scheduled, so LoadAndRequestAdmobRewardedVideoAd has no
  // need to test the ID itself.
  if (admobRewardedVideoId.empty()) {
    Log("Admob Rewarded Video ID Cannot Be Empty...");
    return;
  }
  ScheduleLoader("LoadAndRequestAdmobRewardedVideoAd", &AdsManager::LoadAndRequestAdmobRewardedVideoAd);
}

void AdsManager::LoadAndRequestAdmobRewardedVideoAd() {
  if (isLoadingAdmobRewarded || !isNetConnected) return;
  // The object is fetched once and reused; the ad unit ID goes with each LoadAd call instead of
  // being tied to the object.
  if (!rewardVideoAd) rewardVideoAd = ads_->admob().RewardBasedVideo();
  rewardVideoAd->OnAdLoaded.Set(Guarded([this] { HandleRewardedAdLoaded(); }));
  rewardVideoAd->OnAdFailedToLoad.Set(Guarded([this](const std::string& m) { HandleRewardedAdFailedToLoad(m); }));
  rewardVideoAd->OnAdRewarded.Set(Guarded([this](const AdReward&) { HandleRewardedAdRewarded(); }));
  rewardVideoAd->OnAdClosed.Set(Guarded([this] { HandleRewardedAdClosed(); }));
  if (!rewardVideoAd->IsLoaded()) rewardVideoAd->LoadAd(CurrentRequest(), admobRewardedVideoId);
  // Set even when a video was ready: no new load until this one closes or fails.
  isLoadingAdmobRewarded = true;
}

// No flag changes here: IsAdmobRewardedVideoLoaded asks the ad object, and isLoadingAdmobRewarded
// stays true to hold back further requests.
void AdsManager::HandleRewardedAdLoaded() { Log("HandleRewardedAdLoaded event received"); }

void AdsManager::HandleRewardedAdFailedToLoad(const std::string& message) {
  isLoadingAdmobRewarded = false;
  Log("HandleRewardedAdFailedToLoad event received with message: " + message);
}

void AdsManager::HandleRewardedAdRewarded() {
  // The grant itself happens on the main thread, in the scene controllers.
  giveReward.store(true, std::memory_order_release);
  Log("HandleRewardedAdRewarded event received. Give Reward To User");
}

// Closing reopens the way for the next load, whether or not a reward was earned; the reward
// arrives through its own event.
void AdsManager::HandleRewardedAdClosed() {
  isLoadingAdmobRewarded = false;
  Log("HandleRewardedAdClosed event received");
}

// ---------------------------------------------------------------- AdMob rewarded interstitial

void AdsManager::LoadAdmobRewardedInterstitialAd() {
  if (admobRewardedInterstitialId.empty()) {
    Log("Admob Rewarded Interstitial ID Cannot Be Empty...");
    // With no ID a scheduled loader would have nothing to do, so its schedule is cancelled instead
    // of logging the same message at each run.
    if (OnMainThread()) {
      CancelScheduled("LoadAdmobRewardedInterstitialAd");
    } else if (engine_) {
      // Called from a dismissal on the network's thread: the schedule is the main thread's.
      engine_->PostToMainThread(Guarded([this] { CancelScheduled("LoadAdmobRewardedInterstitialAd"); }));
    }
    return;
  }
  // An ad already in hand is kept. Both values are cleared when the ad is presented, so the reload
  // on dismissal gets past this test.
  if (rewardedInterstitialAd.load() || isRewardedInterstitialLoaded) return;
  ads_->admob().LoadRewardedInterstitialAd(
      admobRewardedInterstitialId, CurrentRequest(),
      Guarded([this](std::shared_ptr<RewardedInterstitialAd> ad, const std::string& error) {
        HandleRewardedInterstitialLoaded(std::move(ad), error);
      }));
}

void AdsManager::HandleRewardedInterstitialLoaded(std::shared_ptr<RewardedInterstitialAd> ad, const std::string& error) {
  // A null ad is the sign of failure and error holds the reason. The flag stays false, so a later
  // call can try again.
  if (!ad) {
    isRewardedInterstitialLoaded = false;
    Log("Rewarded Interstitial Failed To Load. Error Message: " + error);
    return;
  }
  rewardedInterstitialAd.store(ad);
  isRewardedInterstitialLoaded = true;
  Log("Rewarded Interstitial Loaded.");
  ad->OnAdFailedToPresentFullScreenContent.Set(Guarded([] { Log("Rewarded interstitial ad has failed to present."); }));
  // The ad is given up as soon as it appears, so it cannot be offered for a second show, and the
  // dismissal handler then finds the field empty and can load the next one.
  ad->OnAdDidPresentFullScreenContent.Set(Guarded([this] {
    Log("Rewarded interstitial ad has presented.");
    rewardedInterstitialAd.store(nullptr);
    isRewardedInterstitialLoaded = false;
  }));
  ad->OnAdDidDismissFullScreenContent.Set(Guarded([this] {
    Log("Rewarded interstitial ad has dismissed presentation.");
    // The next ad is requested straight from the dismissal. This call may run on the network's
    // thread, which is why the empty-ID branch checks the thread.
    LoadAdmobRewardedInterstitialAd();
  }));
}

void AdsManager::HandleRewardedInterstitialEarned() {
  Log("UserEarnedRewardCallback(Rewarded Interstitial) event received. Give Reward To User");
  // The release store makes writes done earlier on this thread visible to a reader that loads the
  // flag with acquire order and sees true.
  giveReward.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------- Facebook rewarded video

void AdsManager::InitializeAndLoadFacebookRewardedVideoAd() {
  // The removal flags are not tested, in line with ShowRewardedVideoAd. The handlers below clear
  // the first and last of these flags before they call this method again.
  if (isFbRewardedLoading || !isNetConnected || isFbRewardedLoaded) return;
  if (fbRewardedVideoId.empty()) {
    Log("Facebook Rewarded Video Id Can't Be Empty..");
  } else {
    fbRewardedVideoAd = ads_->audienceNetwork().CreateRewardedVideoAd(fbRewardedVideoId);
    fbRewardedVideoAd->Register(gameObject());
    fbRewardedVideoAd->RewardedVideoAdDidLoad.Set(Guarded([this] {
      Log("Facebook Rewarded Ad Loaded.");
      isFbRewardedLoading = false;
      isFbRewardedLoaded = true;
      isFbRewardedClosed = false;
    }));
    fbRewardedVideoAd->RewardedVideoAdDidFailWithError.Set(Guarded([this](const std::string& error) {
      Log("Facebook Rewarded Ad Failed To Load With Error: " + error);
      isFbRewardedLoading = false;
      isFbRewardedLoaded = false;
      isFbRewardedClosed = false;
    }));
    fbRewardedVideoAd->RewardedVideoAdComplete.Set(Guarded([this] {
      Log("Facebook Rewarded Ad Completed. Give Reward To User");
      // The reward is given on completion and not on close, so a viewer who closes the ad early
      // gets none.
      GiveReward();
      isFbRewardedLoading = false;
      isFbRewardedLoaded = false;
      // Setting this on completion makes a later activity-destroyed event return at once, just as
      // it does after a normal close.
      isFbRewardedClosed = true;
    }));
    fbRewardedVideoAd->RewardedVideoAdDidClose.Set(Guarded([this] {
      Log("Facebook Rewarded Ad Closed.");
      isFbRewardedLoading = false;
      isFbRewardedLoaded = false;
      isFbRewardedClosed = true;
      // The flags above must be cleared first, or this reload would stop at the method's opening
      // test.
      InitializeAndLoadFacebookRewardedVideoAd();
    }));
    fbRewardedVideoAd->RewardedVideoAdActivityDestroyed.Set(Guarded([this] {
      if (isFbRewardedClosed) return;
      // Gone without a close: no reward on this path.
      Log("Rewarded activity destroyed without being closed first.");
      isFbRewardedLoading = false;
      isFbRewardedLoaded = false;
      isFbRewardedClosed = false;
      InitializeAndLoadFacebookRewardedVideoAd();
    }));
    fbRewardedVideoAd->LoadAd();
  }
  // Set for an empty ID as well. No handler is attached then to clear it, so the message is not
  // logged on each call.
  isFbRewardedLoading = true;
}

// ---------------------------------------------------------------- Unity Ads rewarded video

void AdsManager::LoadUnityRewardedVideoAd() {
  // Once loaded, the ready flag blocks further requests until the show ends or fails. Removal is
  // not tested, as rewarded ads continue after it.
  if (isUnityRewardedLoading || !isNetConnected || isUnityRewardedReady) return;
  Log("Loading Unity Ad: " + unityRewardedId);
  // The result comes back through the shared listener, where UnityLoadEnded matches
  // unityRewardedId and updates both flags.
  ads_->unityAds().Load(unityRewardedId, this);
  isUnityRewardedLoading = true;
}

}  // namespace marksman
