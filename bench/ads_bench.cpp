// The advertising manager's and the remote-configuration holder's every-frame
// work at steady state: every network initialised, every ad kind loaded and
// ten background loaders scheduled (all but the Facebook banner, which only
// runs with AdMob off). Goal: under 5 µs a frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "ads_services/ad_consent.h"
#include "ads_services/ads_manager.h"
#include "ads_services/ads_services_setup.h"
#include "ads_services/firebase_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ads/sandbox_services.h"

namespace {

using namespace marksman;
using namespace marksman::platform;

struct World {
  explicit World(bool withAds) {
    ConfigureLog(LogOptions{{}, false, false});
    AdsManager::ResetStatics();
    FirebaseManager::ResetStatics();
    // A returning player's run: the advertising choice is made, the networks load.
    SetAdConsentForRun(AdConsent::NonPersonalized);
    engine = std::make_unique<Engine>(EngineConfig{});
    engine->device().SetOfflineOverride(false);
    SandboxSettings s;
    for (auto& net : s.networks) {
      net.init.latency = 0.05;
      for (auto& k : net.kinds) k.latency = 0.1;
    }
    InstallSandboxServices(*engine, s);
    engine->scenes().Register("MainMenu", [withAds](Scene& scene) {
      scene.CreateObject("Canvas");
      if (!withAds) return;
      AdsManager& ads = AddAdsAndOnlineServices(scene);
      ads.useMediumRectBanner = true;
      ads.useFbMediumRect = true;
      ads.useRewardedInterstitialAd = true;
    });
    engine->StartWithScene(0);
    engine->Frames(60 * 8);  // everything initialised and loaded
  }
  ~World() {
    engine.reset();
    AdsManager::ResetStatics();
    FirebaseManager::ResetStatics();
    SetAdConsentForRun(AdConsent::NotChosen);
  }
  std::unique_ptr<Engine> engine;
};

int ScheduledLoaders(const AdsManager& a) {
  int n = 0;
  for (const char* name :
       {"LoadBannerAd", "LoadAdmobMediumRectBannerAd", "LoadAndRequestInterstitial", "LoadAndRequestAdmobRewardedVideoAd",
        "LoadAdmobRewardedInterstitialAd", "InitializeAndLoadFacebookBannerAd", "InitializeAndLoadFacebookMediumRectBannerAd",
        "InitializeAndLoadFacebookInterstitialAd", "InitializeAndLoadFacebookRewardedVideoAd", "LoadUnityInterstitialAd",
        "LoadUnityRewardedVideoAd"}) {
    n += a.IsScheduled(name) ? 1 : 0;
  }
  return n;
}

// The two components' every-frame hooks, called directly.
void BM_AdsAndRemoteHooks(benchmark::State& state) {
  World w(true);
  AdsManager& ads = *AdsManager::Instance;
  FirebaseManager& remote = *FirebaseManager::Instance;
  for (auto _ : state) {
    ads.OnFrame();
    remote.OnFrame();
  }
  state.counters["loaders"] = ScheduledLoaders(ads);
  state.counters["loaded"] = ads.IsAdsLoaded() && ads.IsAdmobRewardedVideoLoaded() ? 1 : 0;
}
BENCHMARK(BM_AdsAndRemoteHooks);

// Every public background loader ticking at once: what the every-3-s frame adds.
void BM_AdsLoaderTick(benchmark::State& state) {
  World w(true);
  AdsManager& a = *AdsManager::Instance;
  for (auto _ : state) {
    a.LoadBannerAd();
    a.LoadAndRequestInterstitial();
    a.LoadAndRequestAdmobRewardedVideoAd();
    a.LoadAdmobRewardedInterstitialAd();
    a.InitializeAndLoadFacebookInterstitialAd();
    a.InitializeAndLoadFacebookRewardedVideoAd();
    a.LoadUnityInterstitialAd();
    a.LoadUnityRewardedVideoAd();
  }
}
BENCHMARK(BM_AdsLoaderTick);

// Whole engine frames with and without the advertising layer: the difference
// is the layer's cost per frame, loaders and sandbox back ends included.
void BM_FrameWithAds(benchmark::State& state) {
  World w(true);
  for (auto _ : state) w.engine->Frame();
  state.counters["loaders"] = ScheduledLoaders(*AdsManager::Instance);
}
BENCHMARK(BM_FrameWithAds);

void BM_FrameWithoutAds(benchmark::State& state) {
  World w(false);
  for (auto _ : state) w.engine->Frame();
}
BENCHMARK(BM_FrameWithoutAds);

}  // namespace
