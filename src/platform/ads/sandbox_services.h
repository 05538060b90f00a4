// Installs the sandbox back ends of the ad networks, the online services and
// the store's billing service on an engine, sharing one set of live settings.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/online/sandbox_settings.h"

namespace marksman::platform {

class Engine;
class SandboxAdNetworks;
class SandboxOnlineServices;
class SandboxBilling;

struct SandboxServices {
  std::shared_ptr<SandboxConfig> config;
  SandboxAdNetworks* ads = nullptr;
  SandboxOnlineServices* online = nullptr;
  SandboxBilling* billing = nullptr;
};

/// Adds the three back ends. The analytics file and the crashes folder go beside the
/// saved progress (EngineConfig::saveDir); with no save folder both stay off disk.
SandboxServices InstallSandboxServices(Engine& engine, SandboxSettings settings);

/// The settings file to use: `override` when given, else sandbox.json in the data folder.
std::filesystem::path SandboxSettingsFile(const std::filesystem::path& dataDir, const std::filesystem::path& override);

}  // namespace marksman::platform
