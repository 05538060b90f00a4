/*
 * Asks the online services at start to check their dependencies and, if these are available,
 * obtains the default app; another outcome is logged as an error.
 */
#include "ads_services/firebase_crashlytics.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/online/online_services.h"

namespace marksman {

using namespace platform;

void FirebaseCrashlytics::OnStart() {
  // On the copy a later menu visit makes, which is going away, this does nothing.
  if (gameObject().destroyRequested()) return;
  OnlineServices* online = Online();
  if (!online) {
    LogWarning("FirebaseCrashlytics: no online services are installed; crash reporting stays off");
    return;
  }
  // The continuation takes its own share of the guard and does not capture the component, so it
  // may finish later; once OnDestroy has revoked the guard, the body is skipped.
  auto guard = guard_;
  online->app().CheckAndFixDependenciesAsync().ContinueWith([online, guard](const Task<DependencyStatus>& check) {
    guard->Run([&] {
      DependencyStatus status = check.Result();
      if (status == DependencyStatus::Available) {
        online->app().DefaultInstance();
        Log("Firebase Successfully Initialized...");
      } else {
        LogError("Could not resolve all Firebase dependencies: " + std::string(ToString(status)));
      }
    });
  });
}

void FirebaseCrashlytics::OnDestroy() { guard_->Revoke(); }

}  // namespace marksman
