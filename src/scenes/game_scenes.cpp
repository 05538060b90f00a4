#include "scenes/game_scenes.h"

#include "assets/icons.h"
#include "level_play/manger.h"
#include "platform/core/engine.h"
#include "scenes/main_menu_scene.h"
#include "scenes/main_scene.h"

namespace marksman {

void RegisterGameScenes(platform::SceneManager& scenes) {
  // The scenes' widgets are drawn with the game's skins.
  Icons::InstallWidgetSkins();
  scenes.Register(kMainMenu, BuildMainMenu);
  scenes.Register(kMainScene, BuildMainScene);
}

void StartAtLevel(platform::Engine& engine, int level) {
  engine.StartWithScene(0);
  engine.Frame(0.0);  // the menu's start hooks: managers that outlive it, the coins
  Manger::Level_No = level;
  engine.StartWithScene(1);
}

}  // namespace marksman
