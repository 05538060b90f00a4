#include "scenes/game_scenes.h"

#include "platform/core/engine.h"
#include "scenes/main_menu_scene.h"
#include "scenes/main_scene.h"

namespace marksman {

void RegisterGameScenes(platform::SceneManager& scenes) {
  scenes.Register(kMainMenu, BuildMainMenu);
  scenes.Register(kMainScene, BuildMainScene);
}

}  // namespace marksman
