// The local back end of the three ad networks (see design: sandbox services).
//
// Loads end after the configured latency with a fill decided by the seeded
// random source; a load that ends while the device is offline fails. AdMob's
// events and Unity Ads' load and initialisation callbacks fire on the back
// end's worker thread; Facebook's events and Unity Ads' show callbacks come
// through the engine's main-thread queue. A shown interstitial or rewarded
// advertisement becomes the one test creative on screen, which the player (or
// a test, or the driver) closes, skips or completes through Act.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/ad_networks.h"
#include "platform/ads/test_creative.h"
#include "platform/online/sandbox_settings.h"

namespace marksman::platform {

class SandboxAdsCore;
class SandboxWorker;

/// A banner as it stands on screen (drawing, overlay, tests).
struct BannerInfo {
  SandboxNetwork network = SandboxNetwork::AdMob;
  std::string adUnit;
  /// Density-independent pixels; width -1 spans the screen.
  int width = 320;
  int height = 50;
  std::string position = "top";
  bool loaded = false;
  bool visible = false;
};

class SandboxAdNetworks final : public AdNetworks {
 public:
  SandboxAdNetworks(Engine& engine, std::shared_ptr<SandboxConfig> config);
  ~SandboxAdNetworks() override;

  AdMobClient& admob() override;
  AudienceNetworkClient& audienceNetwork() override;
  UnityAdsClient& unityAds() override;
  void SetRequestConfiguration(const AdRequest& request) override;
  /// Reachability, the worker's moment, and the creative's countdown.
  void BeginFrame() override;

  /// What the player does with the creative on screen. Main thread.
  CreativeResult Act(CreativeAction action);
  std::optional<CreativeView> Creative() const;
  /// Banners not destroyed or disposed, in the order they were made.
  std::vector<BannerInfo> Banners() const;

  SandboxConfig& config();
  SandboxWorker& worker();
  /// Loads started per network and kind since start (tests).
  int LoadsStarted(SandboxNetwork network, SandboxAdKind kind) const;
  /// The request of the network's latest load, or nothing before its first (tests, driver).
  std::optional<AdRequest> LastRequest(SandboxNetwork network) const;
  /// The test mode Unity Ads was last initialised with (tests).
  bool unityTestMode() const;

 private:
  std::shared_ptr<SandboxAdsCore> core_;
};

/// The running engine's sandbox ad networks, or nullptr.
SandboxAdNetworks* SandboxAds();

}  // namespace marksman::platform
