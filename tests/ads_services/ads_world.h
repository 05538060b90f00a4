// A headless game with the sandbox networks: "MainMenu" holds the advertising
// manager and the online-services holders (as in the game), "MainScene" is
// empty. Tests change settings, scene values and the device, then step frames.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ads_services/ad_consent.h"
#include "ads_services/ads_manager.h"
#include "ads_services/ads_services_setup.h"
#include "ads_services/fire_base_handler.h"
#include "ads_services/firebase_manager.h"
#include "ads_services/reward_dispatch.h"
#include "scenes/game_session.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/online/sandbox_fixture.h"

namespace marksman::testing {

using platform::testing::FastSandbox;

inline void ResetAdsStatics() { ResetGameSession(); }

struct WorldDef {
  platform::SandboxSettings settings = FastSandbox();
  /// Scene values of the manager, applied when the menu is set up.
  std::function<void(AdsManager&)> sceneValues;
  /// Extra objects of the game scene (a test controller, ...).
  std::function<void(platform::Scene&)> gameScene;
  /// Extra objects of the menu scene.
  std::function<void(platform::Scene&)> menuScene;
  bool offline = false;
  /// Store keys written before the menu is created.
  std::vector<std::pair<std::string, int>> keys;
  platform::DateTime clock{2026, 12, 22, 10, 0, 0};
  /// Folder of the saved progress (and the analytics file); empty keeps both in memory.
  std::filesystem::path saveDir;
  /// Leaves the advertising choice unanswered, so the consent dialog holds
  /// every network; otherwise the run answers non-personalised (unsaved).
  bool askConsent = false;
};

class AdsWorld {
 public:
  explicit AdsWorld(WorldDef def = {}) : def_(std::move(def)) {
    ResetAdsStatics();
    if (!def_.askConsent) SetAdConsentForRun(AdConsent::NonPersonalized);
    platform::EngineConfig config;
    config.saveDir = def_.saveDir;
    sb_ = std::make_unique<platform::testing::SandboxEngine>(def_.settings, config);
    platform::Engine& e = engine();
    e.device().SetOfflineOverride(def_.offline);
    e.device().SetClock(def_.clock);
    for (const auto& [k, v] : def_.keys) e.store().SetInt(k, v);
    e.scenes().Register("MainMenu", [this](platform::Scene& scene) {
      AdsManager& ads = AddAdsAndOnlineServices(scene);
      if (def_.sceneValues) def_.sceneValues(ads);
      if (def_.menuScene) def_.menuScene(scene);
    });
    e.scenes().Register("MainScene", [this](platform::Scene& scene) {
      if (def_.gameScene) def_.gameScene(scene);
    });
    platform::ClearRecentLog();
    e.StartWithScene(0);
  }
  ~AdsWorld() {
    sb_.reset();
    ResetAdsStatics();
  }

  platform::Engine& engine() { return *sb_->engine; }
  platform::SandboxAdNetworks& sandbox() { return sb_->ads(); }
  platform::SandboxOnlineServices& online() { return sb_->online(); }
  platform::SandboxConfig& config() { return *sb_->services.config; }
  AdsManager& ads() { return *AdsManager::Instance; }
  FirebaseManager& remote() { return *FirebaseManager::Instance; }

  void Run(double seconds) { sb_->Run(seconds); }
  /// Steps frames until `done` holds; false after `maxSeconds` of game time.
  /// Without lockstep the worker races the frames and may not get the CPU for
  /// a while on a busy machine, so the wait also lasts some real seconds.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 20.0) {
    const bool racing = !config().Read([](const platform::SandboxSettings& s) { return s.lockstep; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(racing ? 20 : 0);
    for (int i = 0;; ++i) {
      if (done()) return true;
      if (i >= static_cast<int>(maxSeconds * 60.0) && std::chrono::steady_clock::now() >= deadline) return false;
      engine().Frame();
      if (racing) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  /// Runs until every network has loaded what it loads by default.
  void RunUntilAllLoaded() {
    ASSERT_TRUE(RunUntil([this] {
      AdsManager& a = ads();
      return a.IsAdmobInterstitialLoaded() && a.isUnityInterstitialReady && a.isFbInterstitialLoaded &&
             a.IsAdmobRewardedVideoLoaded() && a.isUnityRewardedReady && a.isFbRewardedLoaded;
    })) << "the sandbox networks did not all load";
  }
  /// The network of the creative on screen, or nothing.
  std::optional<platform::SandboxNetwork> Showing() {
    auto c = sandbox().Creative();
    if (!c) return std::nullopt;
    return c->network;
  }
  /// True when some log line (of the last 256) contains `text`.
  static bool Logged(const std::string& text) { return Count(text) > 0; }
  static int Count(const std::string& text) {
    int n = 0;
    for (const auto& line : platform::RecentLog(256)) {
      if (line.find(text) != std::string::npos) ++n;
    }
    return n;
  }

 private:
  WorldDef def_;
  std::unique_ptr<platform::testing::SandboxEngine> sb_;
};

/// Remote values for every key, as the server would give them.
inline platform::SandboxSettings WithRemote(std::initializer_list<std::pair<const char*, const char*>> values,
                                            platform::SandboxSettings s = FastSandbox()) {
  for (const auto& [k, v] : values) s.firebase.remote[k] = v;
  return s;
}

}  // namespace marksman::testing
