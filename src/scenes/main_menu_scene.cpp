#include "scenes/main_menu_scene.h"

#include "ads_services/ads_services_setup.h"
#include "platform/core/engine.h"

namespace marksman {

void BuildMainMenu(platform::Scene& scene) {
  // The menu's panels, level selection and services are added by their own set-up steps.
  scene.CreateObject("Main Camera");
  scene.CreateObject("Canvas");
  AddAdsAndOnlineServices(scene);
}

}  // namespace marksman
