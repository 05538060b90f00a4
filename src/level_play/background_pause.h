// The game scene's answer to the app being sent away (a call, the home
// button, the desktop window losing focus): the pause screen opens as if the
// pause button were pressed, and a raised scope is lowered without a shot,
// since the finger that held it is taken away rather than lifted. Back in
// front, the game waits on the pause screen for the player's "resume".
//
// Under a result screen time already stands still and no pause screen opens
// (its resume would start time running under the result). A level that
// finishes loading while the app is away opens on the pause screen.
//
// Sits on the screen controller's object, after GUIManager.
#pragma once

#include "platform/core/component.h"
#include "platform/device/app_lifecycle.h"

namespace marksman {

class BackgroundPause : public platform::Component, public platform::LifecycleListener {
 public:
  void OnEnable() override;
  void OnStart() override;
  void OnDisable() override;
  void OnDestroy() override;

  void OnAppBackground() override;
  bool OnAppForeground() override;

  /// This component opened (or found open) the pause screen for the present absence.
  bool holdsPause() const { return holdsPause_; }

 private:
  void PauseForAbsence();

  bool holdsPause_ = false;
  bool registered_ = false;
};

}  // namespace marksman
