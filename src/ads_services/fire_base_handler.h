// FireBaseHandler: a holder that keeps its scene object across scene changes
// and publishes itself. Every menu visit makes one, and the newest is `instance`.
#pragma once

#include <string>

#include "platform/core/component.h"

namespace marksman {

class FireBaseHandler final : public platform::Component {
 public:
  static platform::Ref<FireBaseHandler> instance;
  /// Not touched by any operation.
  std::string status;

  void OnCreate() override;
};

}  // namespace marksman
