// Sits on every level button: remembers the button's level index and
// forwards a click to the scene's LevelManger.
#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace marksman {

class LevelManger;

class CurrentLevelNo : public platform::Component {
 public:
  /// 0-based level index of this button; written by LevelManger::Level_Setting.
  int levelNo = 0;

  /// Finds the scene's LevelManger and binds StartLevel to this button's click.
  void OnStart() override;
  /// Starts this button's level.
  void StartLevel();

 private:
  platform::Ref<LevelManger> levelManager;
};

}  // namespace marksman
