#include "ads_services/ads_services_setup.h"

#include "ads_services/ad_consent_dialog.h"
#include "ads_services/ads_manager.h"
#include "ads_services/fire_base_handler.h"
#include "ads_services/firebase_crashlytics.h"
#include "ads_services/firebase_manager.h"
#include "ads_services/purchase_manager.h"
#include "ads_services/test_creative_screen.h"
#include "ads_services/test_purchase_sheet.h"
#include "platform/core/scene.h"

namespace marksman {

AdsManager& AddAdsAndOnlineServices(platform::Scene& scene) {
  platform::GameObject& adsObject = scene.CreateObject("AdsManager");
  AdsManager& ads = adsObject.AddComponent<AdsManager>();
  // The desktop and test builds talk to the sandbox networks: AdMob runs on its
  // public sample units (test mode), the other networks on placeholder ids.
  ads.admobAppId = "ca-app-pub-3940256099942544~3347511713";
  ads.testMode = true;
  ads.selectedBannerType = BannerType::AdaptiveBanner;
  ads.selectedBannerPosition = platform::AdPosition::Bottom;
  ads.fbBannerId = "sandbox_fb_banner";
  ads.fbMediumRectBannerId = "sandbox_fb_medium_rect";
  ads.fbInterstitialId = "sandbox_fb_interstitial";
  ads.fbRewardedVideoId = "sandbox_fb_rewarded";
  ads.UnityAdId = "sandbox_unity_game";

  // The holder first: on a later visit it marks its object for destruction
  // before the crash reporter's start looks.
  platform::GameObject& remote = scene.CreateObject("FirebaseManager");
  remote.AddComponent<FirebaseManager>();
  remote.AddComponent<FirebaseCrashlytics>();

  scene.CreateObject("FireBaseHandler").AddComponent<FireBaseHandler>();
  // Draws the sandbox networks' creatives, banners and the F3 overlay over every scene.
  scene.CreateObject("TestAdScreen").AddComponent<TestCreativeScreen>();
  // Asks a new player's advertising choice before the first request.
  scene.CreateObject("AdConsentDialog").AddComponent<AdConsentDialog>();
  // The shop's purchases through the store, for the whole run.
  scene.CreateObject("PurchaseManager").AddComponent<PurchaseManager>();
  // Draws the sandbox store's purchase sheet over every scene.
  scene.CreateObject("TestPurchaseScreen").AddComponent<TestPurchaseSheet>();
  return ads;
}

}  // namespace marksman
