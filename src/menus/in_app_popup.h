// Sits on a popup and shows the popup's close button only after a pause of
// 2.5 seconds of real time each time the popup is shown, so the offer is
// seen before it can be dismissed. Real time, so a popup over the paused
// game behaves the same.
#pragma once

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace marksman {

class InAppPopup : public platform::Component {
 public:
  /// Seconds of real time before the close button shows.
  static constexpr float kCloseDelay = 2.5f;

  /// The popup's close button.
  platform::Ref<platform::GameObject> closeButton;

  /// Hides the close button and starts the wait afresh (a reopened popup waits the full time again).
  void OnEnable() override;

 private:
  platform::Routine ShowCloseButton();
};

}  // namespace marksman
