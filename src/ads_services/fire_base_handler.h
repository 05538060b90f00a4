// FireBaseHandler: a holder that keeps its scene object across scene changes
// and publishes itself. Every menu visit makes one; the first stays as
// `instance` and a later visit's copy is destroyed, so they do not pile up.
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
