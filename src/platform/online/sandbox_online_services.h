// The local back end of the online services: a dependency check that yields
// the configured status, a Remote Config whose server holds the configured
// values and whose fetch ends as configured, Analytics appended to a SQLite
// file, and crash reporting switched on with the default app.
//
// Tasks complete, and continuations run, on the back end's worker thread
// (see SandboxWorker), after the configured latency in real seconds. A fetch
// that completes while the device is offline fails with the reason "error".
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/online/online_services.h"
#include "platform/online/sandbox_settings.h"
#include "platform/online/sandbox_worker.h"

namespace marksman::platform {

struct SandboxOnlineDef {
  /// Analytics file; empty keeps events in memory.
  std::filesystem::path analyticsFile;
  /// Crash reports folder; empty leaves crash reporting off.
  std::filesystem::path crashFolder;
  /// The build a crash report names.
  std::string build = "marksman";
};

class SandboxOnlineServices final : public OnlineServices {
 public:
  SandboxOnlineServices(Engine& engine, std::shared_ptr<SandboxConfig> config, SandboxOnlineDef def);
  ~SandboxOnlineServices() override;

  FirebaseApp& app() override;
  RemoteConfig& remoteConfig() override;
  Analytics& analytics() override;
  void BeginFrame() override;

  SandboxConfig& config();
  SandboxWorker& worker();
  /// Number of fetches started, and whether the default app exists (tests, overlay).
  int fetchCount() const;
  bool defaultAppCreated() const;

  class Core;

 private:
  Engine& engine_;
  std::shared_ptr<Core> core_;
};

}  // namespace marksman::platform
