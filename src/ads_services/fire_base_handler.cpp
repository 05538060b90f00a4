#include "ads_services/fire_base_handler.h"

#include "platform/core/engine.h"

namespace marksman {

platform::Ref<FireBaseHandler> FireBaseHandler::instance;

void FireBaseHandler::OnCreate() {
  // The first holder stays for the whole run; a later menu visit's copy goes.
  if (instance.alive() && instance.get() != this) {
    platform::Destroy(gameObject());
    return;
  }
  instance = this;
  platform::Engine::Current().KeepAcrossScenes(gameObject());
}

}  // namespace marksman
