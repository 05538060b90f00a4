// The online services (app, Remote Config, Analytics; crash reporting comes on
// with the default app) as one engine service the game looks up:
//
//   if (auto* online = Engine::Current().GetService<OnlineServices>()) ...
//
// Their tasks complete, and their continuations run, on a worker thread.
#pragma once

#include "platform/core/engine.h"
#include "platform/online/analytics.h"
#include "platform/online/firebase_app.h"
#include "platform/online/remote_config.h"

namespace marksman::platform {

class OnlineServices : public Service {
 public:
  virtual FirebaseApp& app() = 0;
  virtual RemoteConfig& remoteConfig() = 0;
  virtual Analytics& analytics() = 0;
};

/// The running engine's online services, or nullptr when none were installed.
OnlineServices* Online();

}  // namespace marksman::platform
