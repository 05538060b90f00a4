/*
 * Runs the load as a routine that checks its progress once a frame until it is done.
 */
#include "menus/loading_next_scene.h"

#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/scenes/scene_manager.h"
#include "platform/ui/slider.h"

namespace marksman {

using namespace platform;

void LoadingNextScene::OnCreate() { StartRoutine("LoadAsyncScene", LoadAsyncScene()); }

Routine LoadingNextScene::LoadAsyncScene() {
  co_await NextFrame{};
  std::shared_ptr<AsyncSceneLoad> load = Scenes().LoadSceneAsync(kSceneToLoad);
  if (!load) co_return;  // unknown scene: the scene manager has said so
  // Holds the switch back until the loop sees progress of at least 0.9 and allows it.
  load->SetAllowSceneActivation(false);
  Log("Pro :" + std::to_string(load->progress()));
  while (!load->isDone()) {
    // Scales to the bar's range: progress 0.45 sets 45.
    if (LoadingBar.alive()) LoadingBar->SetValue(load->progress() * 100.0f);
    if (load->progress() >= kActivateAt) load->SetAllowSceneActivation(true);
    co_await NextFrame{};
  }
}

}  // namespace marksman
