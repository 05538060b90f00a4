// FirebaseCrashlytics: switches crash reporting on by checking the online
// services' dependencies at start and obtaining the default app. Once per run,
// online or not.
#pragma once

#include <memory>

#include "platform/core/component.h"
#include "platform/online/service_event.h"

namespace marksman {

class FirebaseCrashlytics final : public platform::Component {
 public:
  void OnStart() override;
  void OnDestroy() override;

 private:
  std::shared_ptr<platform::CallbackGuard> guard_ = std::make_shared<platform::CallbackGuard>();
};

}  // namespace marksman
