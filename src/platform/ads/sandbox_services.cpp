/*
 * Wires the sandbox back ends into the engine around a single shared SandboxConfig.
 */
#include "platform/ads/sandbox_services.h"

#include "platform/ads/sandbox_ad_networks.h"
#include "platform/billing/sandbox_billing.h"
#include "platform/core/engine.h"
#include "platform/online/sandbox_online_services.h"

namespace marksman::platform {

SandboxServices InstallSandboxServices(Engine& engine, SandboxSettings settings) {
  SandboxServices out;
  out.config = std::make_shared<SandboxConfig>(std::move(settings));
  SandboxOnlineDef def;
  const auto& saveDir = engine.config().saveDir;
  if (!saveDir.empty()) {
    def.analyticsFile = saveDir / "analytics.db";
    def.crashFolder = saveDir / "crashes";
  }
#ifdef NDEBUG
  // The version is joined by literal concatenation, so MARKSMAN_VERSION has to be a string literal
  // macro.
  def.build = "marksman " MARKSMAN_VERSION " release";
#else
  def.build = "marksman " MARKSMAN_VERSION " debug";
#endif
  // The engine takes ownership and `out` keeps plain pointers, so they are valid only while the
  // engine holds the services. `def` is moved from here and must be filled in before this line.
  out.online = &engine.AddService(std::make_unique<SandboxOnlineServices>(engine, out.config, std::move(def)));
  out.ads = &engine.AddService(std::make_unique<SandboxAdNetworks>(engine, out.config));
  out.billing = &engine.AddService(std::make_unique<SandboxBilling>(engine, out.config));
  return out;
}

std::filesystem::path SandboxSettingsFile(const std::filesystem::path& dataDir, const std::filesystem::path& override) {
  // Returned as given, without being joined to the data folder or checked for existence.
  if (!override.empty()) return override;
  return dataDir / "sandbox.json";
}

}  // namespace marksman::platform
