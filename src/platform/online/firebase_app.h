// The online services' app: the dependency check that says whether the
// services can be used on this device, and the default app whose creation
// switches them on (crash reporting among them).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/online/service_task.h"

namespace marksman::platform {

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdaterequired,
  UnavailableUpdating,
  UnavailableOther,
};

std::string_view ToString(DependencyStatus status);
std::optional<DependencyStatus> ParseDependencyStatus(std::string_view text);

/// What obtaining the default app hands back; the game keeps nothing of it.
struct FirebaseAppHandle {
  std::string name;
};

class FirebaseApp {
 public:
  virtual ~FirebaseApp() = default;
  /// Checks (and on a phone would fix) what the services need; the task yields
  /// the status. Any thread.
  virtual Task<DependencyStatus> CheckAndFixDependenciesAsync() = 0;
  /// The default app, created on first use; creating it switches the services
  /// on. Any thread.
  virtual FirebaseAppHandle DefaultInstance() = 0;
};

}  // namespace marksman::platform
