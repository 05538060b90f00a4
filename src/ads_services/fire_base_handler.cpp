#include "ads_services/fire_base_handler.h"

#include "platform/core/engine.h"

namespace marksman {

platform::Ref<FireBaseHandler> FireBaseHandler::instance;

void FireBaseHandler::OnCreate() {
  // No look for an earlier holder: each menu visit's copy stays and takes over.
  instance = this;
  platform::Engine::Current().KeepAcrossScenes(gameObject());
}

}  // namespace marksman
