// The bar of a loading panel that takes the player into the game scene
// "MainScene": the first time the panel is shown it loads the scene in the
// background, shows the load's progress on its bar, and lets the new scene
// take over once the load is 90% done. Used by the menu's level selection and
// by the game scene's own loading panel (skipping a level), so it depends on
// nothing but the bar.
#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace marksman::platform {
class Slider;
}

namespace marksman {

class LoadingNextScene : public platform::Component {
 public:
  /// The scene this panel loads.
  static constexpr const char* kSceneToLoad = "MainScene";
  /// Progress (0..1) from which the loaded scene may take over.
  static constexpr float kActivateAt = 0.9f;

  /// The bar, 0..100; runs to 90 before the scene switches.
  platform::Ref<platform::Slider> LoadingBar;

  /// Starts the load the first time the panel becomes active.
  void OnCreate() override;

 private:
  platform::Routine LoadAsyncScene();
};

}  // namespace marksman
