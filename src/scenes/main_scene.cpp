#include "scenes/main_scene.h"

#include "platform/core/engine.h"

namespace marksman {

void BuildMainScene(platform::Scene& scene) {
  // The player's root carries the main camera until the first-person rig replaces it.
  platform::GameObject& player = scene.CreateObject("PlayerRoot");
  scene.CreateObject("Main Camera", &player.transform());
  scene.CreateObject("Canvas");
}

}  // namespace marksman
