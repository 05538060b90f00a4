/*
 * Turns one snapshot of the advertising state into text lines for a developer display.
 * AdsOverlayLines takes the JSON from AdsStateJson once and reads it by key, so the lines of one
 * call describe the same object; Flag and Kind build the part for a single ad kind. The keys are
 * plain strings that must match the ones AdsStateJson writes: a misspelt key raises no error and
 * reads as its default.
 */
#include "ads_services/ads_overlay.h"

#include <nlohmann/json.hpp>

#include "ads_services/ads_state.h"

namespace marksman {

namespace {

// The default false covers a missing key only; a key that holds another type, null included, makes
// value() throw. The leading space lets Kind join results without separators.
std::string Flag(const nlohmann::json& j, const char* key, const char* word) {
  return j.value(key, false) ? std::string(" ") + word : std::string();
}

// "banner loading loaded", one ad kind's flags, or "-" when none is set.
std::string Kind(const nlohmann::json& j, const char* name, const char* loading, const char* loaded,
                 const char* closed = nullptr) {
  // Each set flag brings its own leading space, so an empty string means that none is set. A null
  // closed skips that flag.
  std::string flags = Flag(j, loading, "loading") + Flag(j, loaded, "loaded") + (closed ? Flag(j, closed, "closed") : "");
  return std::string(name) + (flags.empty() ? " -" : flags);
}

}  // namespace

std::vector<std::string> AdsOverlayLines() {
  const nlohmann::json s = AdsStateJson();
  std::vector<std::string> lines;
  // Without a manager one line replaces the three network lines, so the result has 3 lines, or 4
  // with a creative; with a manager it has 5 or 6.
  if (!s.value("hasManager", false)) {
    lines.push_back("ads: no advertising manager");
  } else {
    lines.push_back("AdMob" + std::string(s.value("isAdsInitialized", false) ? " initialised" : " waiting") + " | " +
                    Kind(s, "banner", "isLoadingAdmobBanner", "isBannerLoaded") + " | " +
                    Kind(s, "rect", "isAdmobRectBannerLoading", "isMediumBannerLoaded") + " | " +
                    Kind(s, "interstitial", "isLoadingAdmobInterstitial", "IsAdmobInterstitialLoaded", "IsAdmobInterstitialClose") +
                    " | " + Kind(s, "rewarded", "isLoadingAdmobRewarded", "IsAdmobRewardedVideoLoaded") + " | " +
                    Kind(s, "rewarded-interstitial", "", "isRewardedInterstitialLoaded"));
    lines.push_back("Facebook" + std::string(s.value("facebookInitialized", false) ? " initialised" : " waiting") + " | " +
                    Kind(s, "banner", "isFbBannerLoading", "isFbBannerLoaded") + " | " +
                    Kind(s, "rect", "isFbMediumRectBannerLoading", "isFbMediumRectBannerLoaded") + " | " +
                    Kind(s, "interstitial", "isLoadingFacebookInterstitial", "isFbInterstitialLoaded", "IsFBInterstitailClosed") +
                    " | " + Kind(s, "rewarded", "isFbRewardedLoading", "isFbRewardedLoaded", "isFbRewardedClosed"));
    lines.push_back("Unity Ads" + std::string(s.value("unityInitialized", false) ? " initialised" : " waiting") + " | " +
                    Kind(s, "interstitial", "isUnityInterstitialLoading", "isUnityInterstitialReady", "IsUnityInterstitialClose") +
                    " | " + Kind(s, "rewarded", "isUnityRewardedLoading", "isUnityRewardedReady"));
  }
  if (s.value("hasRemote", false)) {
    auto on = [&](const char* key) { return s.value(key, false) ? "on" : "off"; };
    lines.push_back(std::string("remote: ") + (s.value("isVariablesFetched", false) ? "fetched" : "not fetched") +
                    " | priority " + std::to_string(s.value("adsPriority", 0)) + " | AdMob " + on("isAdmob") +
                    " | Unity Ads " + on("isUnity") + " | Facebook " + on("isFacebook") + " | menu ads " + on("isMenuAds"));
  } else {
    lines.push_back("remote: no remote-configuration holder");
  }
  std::string adFree = s.value("isAdsRemoved", false) ? "removed for good" : "ads on";
  // Tested after the permanent flag, so with both set the line shows the 24-hour period.
  if (s.value("isAdsRemovedByReward", false)) {
    adFree = "24-hour period";
    // The end is null when no valid start is stored, and operator[] on a const object needs an
    // existing key, hence both tests.
    if (s.contains("adFreeUntil") && s["adFreeUntil"].is_string()) adFree += " until " + s["adFreeUntil"].get<std::string>();
  }
  lines.push_back("ad-free: " + adFree + (s.value("isNetConnected", false) ? " | online" : " | offline"));
  // Null while the sandbox has no creative and absent without a sandbox; both leave the line out.
  if (s.contains("creative") && s["creative"].is_object()) {
    const auto& c = s["creative"];
    char left[32];
    std::snprintf(left, sizeof left, "%.1f", c.value("secondsLeft", 0.0));
    lines.push_back(c.value("title", std::string()) + " | " + (c.value("closable", false) ? "closable" : std::string(left) + " s left") +
                    (c.value("rewarded", false) ? " | rewarded" : ""));
  }
  return lines;
}

}  // namespace marksman
