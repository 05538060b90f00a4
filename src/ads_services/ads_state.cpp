/*
 * Gathers the advertising layer's state into one JSON object. AdsStateJson first writes the static
 * flags, which exist without any instance, then merges in the fields of the live manager and
 * holder, and last adds what the networks report. ManagerJson and RemoteJson each build a flat
 * object, so the merge puts their keys on the top level. Readers can tell an absent key from a
 * null one: absent means that its source does not exist, null that the source has nothing to
 * report.
 */
#include "ads_services/ads_state.h"

#include <nlohmann/json.hpp>

#include "ads_services/ad_consent.h"
#include "ads_services/ads_manager.h"
#include "ads_services/firebase_manager.h"
#include "progress/saved_keys.h"
#include "platform/ads/sandbox_ad_networks.h"
#include "platform/core/engine.h"
#include "platform/store/key_value_store.h"

namespace marksman {

using nlohmann::json;
using namespace platform;

namespace {

// Needs a live manager: AdsStateJson asks alive() before it dereferences Instance.
json ManagerJson(AdsManager& a) {
  json j;
// #name turns the field's C++ spelling into the key, so MK_FIELD(testMode) becomes j["testMode"] =
// a.testMode. Renaming a field therefore renames its key, and string lookups such as the overlay's
// then fall back to their defaults without an error.
#define MK_FIELD(name) j[#name] = a.name
// The same for atomic fields, whose value has to be loaded before JSON can hold it.
#define MK_FLAG(name) j[#name] = a.name.load()
  MK_FIELD(admobAppId);
  MK_FIELD(admobAdaptiveBannerId);
  MK_FIELD(admobNormalBannerId);
  MK_FIELD(admobSmartBannerId);
  MK_FIELD(useMediumRectBanner);
  MK_FIELD(admobMediumRectBannerId);
  MK_FIELD(useNativeAd);
  MK_FIELD(admobNativeId);
  MK_FIELD(useAppOpenAd);
  MK_FIELD(admobAppOpenId);
  MK_FIELD(admobInterstitialId);
  MK_FIELD(admobRewardedVideoId);
  MK_FIELD(useRewardedInterstitialAd);
  MK_FIELD(admobRewardedInterstitialId);
  // Enums go out as words through ToString, so a reader does not depend on their numeric values.
  j["selectedBannerType"] = std::string(ToString(a.selectedBannerType));
  j["selectedBannerPosition"] = std::string(ToString(a.selectedBannerPosition));
  j["currentRewardAdType"] = std::string(ToString(a.currentRewardAdType));
  MK_FLAG(isBannerLoaded);
  MK_FLAG(isMediumBannerLoaded);
  MK_FLAG(isMediumBannerShowing);
  MK_FLAG(isRewardedInterstitialLoaded);
  MK_FLAG(isNativeLoaded);
  MK_FIELD(fbBannerId);
  MK_FIELD(useFbMediumRect);
  MK_FIELD(fbMediumRectBannerId);
  MK_FIELD(fbInterstitialId);
  MK_FIELD(fbRewardedVideoId);
  MK_FLAG(isFbBannerLoaded);
  MK_FLAG(isFbMediumRectBannerLoaded);
  MK_FLAG(isFbInterstitialLoaded);
  MK_FLAG(isFbInterstititalClosed);
  MK_FLAG(isFbRewardedLoaded);
  MK_FLAG(isFbRewardedClosed);
  MK_FIELD(UnityAdId);
  MK_FIELD(unityInterstitialId);
  MK_FIELD(unityRewardedId);
  MK_FLAG(isUnityInterstitialReady);
  MK_FLAG(isUnityRewardedReady);
  MK_FIELD(timeToLoadAds);
  MK_FIELD(testMode);
  MK_FLAG(isAdsInitialized);
  MK_FLAG(isLoadingAdmobBanner);
  MK_FLAG(isAdmobRectBannerLoading);
  MK_FLAG(isLoadingAdmobInterstitial);
  MK_FLAG(IsAdmobInterstitialClose);
  MK_FLAG(isLoadingAdmobRewarded);
  MK_FLAG(isFbBannerLoading);
  MK_FLAG(isFbMediumRectBannerLoading);
  MK_FLAG(isLoadingFacebookInterstitial);
  MK_FLAG(IsFBInterstitailClosed);
  MK_FLAG(isFbRewardedLoading);
  MK_FLAG(isUnityInterstitialLoading);
  MK_FLAG(isUnityRewardedLoading);
  MK_FLAG(IsUnityInterstitialClose);
  MK_FLAG(isFbMediumRectShowing);
  MK_FIELD(isWaitingForConsent);
#undef MK_FIELD
#undef MK_FLAG
  // What the queries answer, as the screens see it.
  j["IsAdmobInterstitialLoaded"] = a.IsAdmobInterstitialLoaded();
  j["IsAdmobRewardedVideoLoaded"] = a.IsAdmobRewardedVideoLoaded();
  j["IsAdsLoaded"] = a.IsAdsLoaded();
  j["IsAdsShowed"] = a.IsAdsShowed();
  return j;
}

// The values are loaded one by one, not as a joint snapshot: while CopyFetchedValues runs on the
// worker thread, one object can hold both old and new values.
json RemoteJson(FirebaseManager& r) {
  json j;
  j["isMenuAds"] = r.isMenuAds.load();
  j["isAdmob"] = r.isAdmob.load();
  j["isUnity"] = r.isUnity.load();
  j["isFacebook"] = r.isFacebook.load();
  j["nextToMenu"] = r.nextToMenu.load();
  j["crossPromotionStoreLink"] = r.crossPromotionStoreLink.load();
  j["crossPromotionImageLink"] = r.crossPromotionImageLink.load();
  j["adsPriority"] = r.adsPriority.load();
  j["isUnderAge"] = r.isUnderAge.load();
  j["isStartInitializeFirebase"] = r.startedInitializeFirebase();
  return j;
}

// The end of the ad-free period, from the stored start; null when none is stored or it is no date.
json AdFreeUntil() {
  KeyValueStore& s = Store();
  DateTime start{s.GetInt(keys::kYear), s.GetInt(keys::kMonth), s.GetInt(keys::kDay),
                 s.GetInt(keys::kHour), s.GetInt(keys::kMin),   s.GetInt(keys::kSec)};
  // Valid() is asked before ToSeconds, so parts that form no date give null and not a made-up end.
  if (start.year == 0 || !start.Valid()) return nullptr;
  // 86400 seconds are 24 hours. Adding them to a count of seconds lets the calendar carry over: a
  // start on 31 December 2023 at 23:30:00 ends on 1 January 2024 at 23:30:00. The end is not
  // compared with the present time, so one that has passed is reported too.
  return DateTime::FromSeconds(start.ToSeconds() + 86400).ToIso();
}

}  // namespace

json AdsStateJson() {
  json j;
  j["isAdsRemoved"] = AdsManager::isAdsRemoved.load();
  j["isAdsRemovedByReward"] = AdsManager::isAdsRemovedByReward.load();
  j["isNetConnected"] = AdsManager::isNetConnected.load();
  j["giveReward"] = AdsManager::giveReward.load();
  j["isInitialized"] = FirebaseManager::isInitialized.load();
  j["isVariablesFetched"] = FirebaseManager::isVariablesFetched.load();
  j["adFreeUntil"] = AdFreeUntil();
  j["adConsent"] = std::string(ToString(SavedAdConsent()));
  // Every field under its own name: the manager's and the holder's names never clash.
  if (AdsManager::Instance.alive()) j.update(ManagerJson(*AdsManager::Instance));
  // update() overwrites equal keys, so a field name present in both objects would keep only the
  // holder's value.
  if (FirebaseManager::Instance.alive()) j.update(RemoteJson(*FirebaseManager::Instance));
  // Tells a reader whether the manager's fields are missing because there is no manager; the next
  // key does the same for the holder.
  j["hasManager"] = AdsManager::Instance.alive();
  j["hasRemote"] = FirebaseManager::Instance.alive();

  if (AdNetworks* networks = Ads()) {
    // Repeats the manager's flag under a second key. The && keeps Instance from being dereferenced
    // when it is not alive.
    j["admobReady"] = AdsManager::Instance.alive() && AdsManager::Instance->isAdsInitialized.load();
    j["facebookInitialized"] = networks->audienceNetwork().IsInitialized();
    j["unityInitialized"] = networks->unityAds().IsInitialized();
  }
  if (SandboxAdNetworks* sandbox = SandboxAds()) {
    // A kind other than Rewarded is written as "interstitial", so a new kind would need its own
    // word here.
    if (auto c = sandbox->Creative()) {
      j["creative"] = {{"network", std::string(ToString(c->network))},
                       {"kind", c->kind == CreativeKind::Rewarded ? "rewarded" : "interstitial"},
                       {"adUnit", c->adUnit},
                       {"title", c->title},
                       {"secondsLeft", c->secondsLeft},
                       {"closable", c->closable},
                       {"rewarded", c->rewarded}};
    } else {
      j["creative"] = nullptr;
    }
    // What each network's latest load asked for: null before its first load.
    json requests = json::object();
    for (SandboxNetwork n : {SandboxNetwork::AdMob, SandboxNetwork::AudienceNetwork, SandboxNetwork::UnityAds}) {
      auto request = sandbox->LastRequest(n);
      // Both branches are built as json because the conditional needs one common type. Each of the
      // three networks gets its key either way.
      requests[std::string(ToString(n))] =
          request ? json{{"nonPersonalized", request->nonPersonalized}, {"childDirected", request->childDirected}}
                  : json(nullptr);
    }
    j["lastRequests"] = std::move(requests);
    // Created as an array so that having no banners gives [] and not null.
    json banners = json::array();
    for (const auto& b : sandbox->Banners()) {
      banners.push_back({{"network", std::string(ToString(b.network))},
                         {"adUnit", b.adUnit},
                         {"width", b.width},
                         {"height", b.height},
                         {"position", b.position},
                         {"loaded", b.loaded},
                         {"visible", b.visible}});
    }
    j["banners"] = std::move(banners);
  }
  return j;
}

}  // namespace marksman
