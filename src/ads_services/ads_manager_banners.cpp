// AdsManager banners: the AdMob main banner and medium rectangle, the Facebook
// banner and medium rectangle.
#include "ads_services/ads_manager.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace marksman {

using namespace platform;

namespace {
// Either flag alone switches banners off. The loaders and show methods ask again on each call, so
// a flag set later stops new loads and shows, but this test by itself takes nothing off the
// screen.
bool Removed() { return AdsManager::isAdsRemoved || AdsManager::isAdsRemovedByReward; }
}  // namespace

// ---------------------------------------------------------------- AdMob main banner

void AdsManager::InitialzeAdmobBannerAd() {
  // With a flag set at this moment the loader is not scheduled, so clearing the flag later needs
  // another call here to start banner loading.
  if (Removed()) return;
  Log("Initializing Admob Banner Ad...");
  ScheduleLoader("LoadBannerAd", &AdsManager::LoadBannerAd);
}

void AdsManager::LoadBannerAd() {
  // Calling this repeatedly is harmless: it returns while a request is running and once a banner
  // is loaded. After a failure both flags are false, so the next call tries again.
  if (isLoadingAdmobBanner || Removed() || !isNetConnected || isBannerLoaded) return;
  Log("Loading Admob Banner Ad...");
  // The view is built once and kept across failed loads. Type, ID and position are read only here,
  // so a new selectedBannerType takes effect only after DestroyBanner has dropped the old view.
  if (!bannerAd) {
    switch (selectedBannerType) {
      case BannerType::NormalBanner:
        // An empty ID returns before isLoadingAdmobBanner is set, so each later call gets this far
        // again and repeats the message.
        if (admobNormalBannerId.empty()) {
          Log("Admob Normal Banner ID Cannot Be Empty...");
          return;
        }
        bannerAd = ads_->admob().CreateBannerView(admobNormalBannerId, AdSize::Banner(), selectedBannerPosition);
        break;
      case BannerType::SmartBanner:
        if (admobSmartBannerId.empty()) {
          Log("Admob Smart Banner ID Cannot Be Empty...");
          return;
        }
        bannerAd = ads_->admob().CreateBannerView(admobSmartBannerId, AdSize::SmartBanner(), selectedBannerPosition);
        break;
      case BannerType::AdaptiveBanner:
        if (admobAdaptiveBannerId.empty()) {
          Log("Admob Adaptive Banner ID Cannot Be Empty...");
          return;
        }
        bannerAd = ads_->admob().CreateBannerView(
            admobAdaptiveBannerId, AdSize::CurrentOrientationAnchoredAdaptive(AdSize::kFullWidth), selectedBannerPosition);
        break;
    }
    // Reached with null if the factory gave no view or if selectedBannerType matched none of the
    // cases.
    if (!bannerAd) return;
  }
  // The handlers go on before LoadAd so that no result can arrive without a listener.
  bannerAd->OnAdLoaded.Set(Guarded([this] { HandleOnBannerAdLoaded(); }));
  bannerAd->OnAdFailedToLoad.Set(Guarded([this](const std::string& m) { HandleOnBannerAdFailedToLoad(m); }));
  bannerAd->LoadAd(CurrentRequest());
  isLoadingAdmobBanner = true;
}

void AdsManager::HandleOnBannerAdLoaded() {
  isLoadingAdmobBanner = false;
  isBannerLoaded = true;
  Log("HandleOnBannerAdLoaded event received... Banner Is Loaded...");
}

// The view itself is kept, so the next LoadBannerAd sends a new request on it instead of building
// another.
void AdsManager::HandleOnBannerAdFailedToLoad(const std::string& message) {
  isBannerLoaded = false;
  isLoadingAdmobBanner = false;
  Log("HandleOnBannerAdFailedToLoad event received with message: " + message);
}

void AdsManager::ShowBanner() {
  // isBannerLoaded is not required: a view whose first load is still running gets the Show call
  // too.
  if (Removed() || !isNetConnected || !bannerAd) return;
  bannerAd->Show();
}

void AdsManager::HideBanner() {
  // The AdMob view is only hidden and ShowBanner can bring it back without a load. Neither removal
  // nor connectivity is tested, so hiding works in those states as well.
  if (bannerAd) bannerAd->Hide();
  // The Facebook banner standing in for it goes with it.
  if (fbBannerAd) HideFacebookBanner();
}

void AdsManager::DestroyBanner() {
  // Only a loaded banner is destroyed; a view still waiting for its first ad is left as it is.
  if (!isBannerLoaded) return;
  if (bannerAd) bannerAd->Destroy();
  bannerAd.reset();
  // Clearing the flag lets LoadBannerAd run again, and with bannerAd null it builds a view from
  // the current type and position.
  isBannerLoaded = false;
}

Routine AdsManager::ChangeBannerPosition(AdPosition position) {
  // The coroutine waits here until a banner has loaded. The new position is stored only after
  // that, so a caller that reads selectedBannerPosition straight away still sees the old one.
  co_await WaitUntil{[this] { return isBannerLoaded.load(); }};
  // Kept for banners built later, too.
  selectedBannerPosition = position;
  if (bannerAd) bannerAd->SetPosition(position);
}

// ---------------------------------------------------------------- AdMob medium rectangle

void AdsManager::InitialzeAdmobMediumRectBannerAd() {
  if (Removed()) return;
  // The ID is tested only here. LoadAdmobMediumRectBannerAd relies on that, because with an empty
  // ID it is not scheduled.
  if (admobMediumRectBannerId.empty()) {
    Log("Admob MediumRect Banner ID Cannot Be Empty...");
    return;
  }
  Log("Initializing Admob MediumRect Banner Ad...");
  ScheduleLoader("LoadAdmobMediumRectBannerAd", &AdsManager::LoadAdmobMediumRectBannerAd);
}

void AdsManager::LoadAdmobMediumRectBannerAd() {
  if (isAdmobRectBannerLoading || Removed() || !isNetConnected || isMediumBannerLoaded) return;
  Log("Loading Medium Rect Banner.");
  // One local copy is used throughout, so the null test and the calls below act on the same view
  // even if DestroyMediumRectBanner empties the field meanwhile.
  auto view = mediumBannerAd.load();
  if (!view) {
    // The rectangle starts at the bottom left whatever selectedBannerPosition says. A view rebuilt
    // after DestroyMediumRectBanner starts there again, and any earlier move is lost.
    view = ads_->admob().CreateBannerView(admobMediumRectBannerId, AdSize::MediumRectangle(), AdPosition::BottomLeft);
    mediumBannerAd.store(view);
  }
  view->OnAdLoaded.Set(Guarded([this] { HandleOnMediumRectBannerAdLoaded(); }));
  view->OnAdFailedToLoad.Set(Guarded([this](const std::string& m) { HandleOnMediumRectBannerAdFailedToLoad(m); }));
  view->LoadAd(CurrentRequest());
  isAdmobRectBannerLoading = true;
}

// If ShowMediumRectBanner was called while the load was running, isMediumBannerShowing is already
// true and the view is left visible. Otherwise it is hidden on arrival.
void AdsManager::HandleOnMediumRectBannerAdLoaded() {
  Log("HandleOnMediumRectBannerAdLoaded event received... Banner Is Loaded...");
  // The rectangle stays out of sight until a screen asks for it.
  if (auto view = mediumBannerAd.load(); view && !isMediumBannerShowing) view->Hide();
  isAdmobRectBannerLoading = false;
  isMediumBannerLoaded = true;
}

// isMediumBannerShowing is left alone, so a rectangle that was asked for stays visible when a
// later retry succeeds.
void AdsManager::HandleOnMediumRectBannerAdFailedToLoad(const std::string& message) {
  Log("HandleOnMediumRectBannerAdFailedToLoad event received with message: " + message);
  isAdmobRectBannerLoading = false;
  isMediumBannerLoaded = false;
}

void AdsManager::ShowMediumRectBanner() {
  if (Removed() || !isNetConnected) return;
  auto view = mediumBannerAd.load();
  // With no view yet the request is not remembered, since the flag below stays false. Once a view
  // exists the request is remembered, even before its ad has loaded.
  if (!view) return;
  view->Show();
  isMediumBannerShowing = true;
}

void AdsManager::HideMediumRectBanner() {
  auto view = mediumBannerAd.load();
  if (!view) return;
  view->Hide();
  isMediumBannerShowing = false;
}

void AdsManager::DestroyMediumRectBanner() {
  if (!isMediumBannerLoaded) return;
  // The exchange takes the view out in one step, so two overlapping calls cannot both destroy it.
  if (auto view = mediumBannerAd.exchange(nullptr)) view->Destroy();
  isMediumBannerLoaded = false;
  isMediumBannerShowing = false;
}

bool AdsManager::IsMediumRectBannerLoaded() { return isMediumBannerLoaded; }

// This moves the present view only. Unlike ChangeBannerPosition, it neither waits for a load nor
// keeps the position for later views.
void AdsManager::ChangeMediumRectBannerPosition(AdPosition position) {
  if (auto view = mediumBannerAd.load()) view->SetPosition(position);
}

// ---------------------------------------------------------------- Facebook banner

void AdsManager::InitializeAndLoadFacebookBannerAd() {
  if (isFbBannerLoading || !isNetConnected || Removed() || isFbBannerLoaded) return;
  if (fbBannerId.empty()) {
    // The flag below is never cleared again: the message is logged once.
    Log("Facebook Banner Id Can't Be Empty..");
  } else {
    // Each attempt builds a new view, replacing the one left by a failed load.
    fbBannerAd = ads_->audienceNetwork().CreateAdView(fbBannerId, FbAdSize::BannerHeight50);
    fbBannerAd->Register(gameObject());
    fbBannerAd->AdViewDidLoad.Set(Guarded([this] {
      Log("Facebook Banner Loaded.");
      isFbBannerLoading = false;
      // This must be set before ShowFacebookBanner runs, which returns at once while it is false.
      isFbBannerLoaded = true;
      // It stands in for the AdMob banner, which shows as soon as it loads, so
      // it shows too (not while ads are off or the device is offline).
      ShowFacebookBanner();
    }));
    fbBannerAd->AdViewDidFailWithError.Set(Guarded([this](const std::string& error) {
      Log("Facebook Banner Failed To Load With Error: " + error);
      isFbBannerLoading = false;
      isFbBannerLoaded = false;
    }));
    fbBannerAd->LoadAd();
  }
  isFbBannerLoading = true;
}

void AdsManager::ShowFacebookBanner() {
  if (Removed() || !isNetConnected || !isFbBannerLoaded || !fbBannerAd) return;
  fbBannerAd->Show(FbAdPosition::Top);
}

void AdsManager::HideFacebookBanner() {
  // Hiding throws the banner away; the loader builds a fresh one at its next tick.
  isFbBannerLoading = false;
  isFbBannerLoaded = false;
  if (fbBannerAd) {
    // Dispose comes before the reference is dropped, because the pointer is needed to make the
    // call.
    fbBannerAd->Dispose();
    fbBannerAd.reset();
  }
}

// ---------------------------------------------------------------- Facebook medium rectangle

void AdsManager::InitializeAndLoadFacebookMediumRectBannerAd() {
  if (isFbMediumRectBannerLoading || !isNetConnected || Removed() || isFbMediumRectBannerLoaded) return;
  if (fbMediumRectBannerId.empty()) {
    Log("Facebook Medium Rect Banner Id Can't Be Empty..");
  } else {
    fbMediumRectBannerAd = ads_->audienceNetwork().CreateAdView(fbMediumRectBannerId, FbAdSize::RectangleHeight250);
    fbMediumRectBannerAd->Register(gameObject());
    // Loading does not show the rectangle; ShowFacebookMediumRectBanner has to be called. The
    // loading flag stays true on success, and HideFacebookMediumRectBanner clears both flags,
    // which lets the next load start.
    fbMediumRectBannerAd->AdViewDidLoad.Set(Guarded([this] {
      Log("Facebook  Medium Rect Banner Loaded.");
      isFbMediumRectBannerLoaded = true;
    }));
    fbMediumRectBannerAd->AdViewDidFailWithError.Set(Guarded([this](const std::string& error) {
      Log("Facebook Medium Rect Banner Failed To Load With Error: " + error);
      isFbMediumRectBannerLoading = false;
      isFbMediumRectBannerLoaded = false;
    }));
    fbMediumRectBannerAd->LoadAd();
  }
  // This is set for an empty ID too. No handler was attached to clear it, so later calls stop at
  // the first test and the message is not repeated.
  isFbMediumRectBannerLoading = true;
}

void AdsManager::ShowFacebookMediumRectBanner() {
  if (Removed() || !isNetConnected || !isFbMediumRectBannerLoaded || !fbMediumRectBannerAd) return;
  fbMediumRectBannerAd->Show(FbAdPosition::Bottom);
  isFbMediumRectShowing = true;
}

void AdsManager::HideFacebookMediumRectBanner() {
  // As with the Facebook banner, hiding discards the view. Showing the rectangle again needs a
  // complete new load first.
  isFbMediumRectBannerLoading = false;
  isFbMediumRectBannerLoaded = false;
  isFbMediumRectShowing = false;
  if (fbMediumRectBannerAd) {
    fbMediumRectBannerAd->Dispose();
    fbMediumRectBannerAd.reset();
  }
}

bool AdsManager::IsFacebookMediumRectBannerShowing() { return isFbMediumRectShowing; }

}  // namespace marksman
