// A headless engine with the sandbox back ends installed, for the tests of the
// sandbox clients and of the game's advertising and online services.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "platform/ads/sandbox_ad_networks.h"
#include "platform/core/engine.h"
#include "platform/online/sandbox_online_services.h"
#include "platform/ads/sandbox_services.h"

namespace marksman::platform::testing {

/// Settings where everything answers quickly and fills: tests change what they need.
inline SandboxSettings FastSandbox() {
  SandboxSettings s;
  for (auto& net : s.networks) {
    net.init.latency = 0.1;
    for (auto& k : net.kinds) k.latency = 0.2;
  }
  s.firebase.dependencyLatency = 0.1;
  s.firebase.fetchLatency = 0.2;
  // The store sells what the game's shops offer.
  s.billing.delay = 0.1;
  const std::pair<const char*, const char*> products[] = {{"remove_ads", "$2.99"}, {"unlock_all_levels", "$1.99"},
                                                          {"coins_200", "$0.99"}, {"coins_500", "$1.99"},
                                                          {"coins_1200", "$3.99"}};
  for (const auto& [id, price] : products) {
    s.billing.products[id].price = price;
    s.billing.products[id].title = id;
    if (std::string_view(id).starts_with("coins")) continue;
    s.billing.products[id].type = ProductType::NonConsumable;
  }
  return s;
}

struct SandboxEngine {
  explicit SandboxEngine(SandboxSettings settings = FastSandbox(), EngineConfig config = {})
      : engine(std::make_unique<Engine>(config)) {
    engine->device().SetOfflineOverride(false);
    services = InstallSandboxServices(*engine, std::move(settings));
  }

  /// Steps frames for `seconds` of (fixed, 1/60 s) frame time.
  void Run(double seconds) {
    const int frames = static_cast<int>(seconds * 60.0 + 0.5);
    engine->Frames(frames);
  }
  SandboxAdNetworks& ads() { return *services.ads; }
  SandboxOnlineServices& online() { return *services.online; }

  std::unique_ptr<Engine> engine;
  SandboxServices services;
};

}  // namespace marksman::platform::testing
