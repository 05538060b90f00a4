/*
 * Looks up the level manager and binds the click once at start. The index is read at the click, so
 * a value written later still counts.
 */
#include "menus/current_level_no.h"

#include "menus/level_manger.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"

namespace marksman {

using namespace platform;

void CurrentLevelNo::OnStart() {
  levelManager = FindObjectOfType<LevelManger>(true);
  auto* button = GetComponent<Button>();
  if (!button) {
    LogWarning("CurrentLevelNo on \"" + gameObject().name() + "\": no button to listen to");
    return;
  }
  button->onClick.AddListener("StartLevel", *this, [this] { StartLevel(); });
}

void CurrentLevelNo::StartLevel() {
  if (!levelManager.alive()) {
    // The message uses the number players see: index 4 is reported as level 5.
    LogWarning("CurrentLevelNo: no LevelManger in the scene, level " + std::to_string(levelNo + 1) + " not started");
    return;
  }
  levelManager->SelectedLevel(levelNo);
}

}  // namespace marksman
