// Sits on a widget and shows the widget's image `time` seconds of game time
// after `startTimer` is raised (by the scene: a widget event, an animation).
// The image is hidden again each time the widget is shown.
#pragma once

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"

namespace marksman::platform {
class Image;
}

namespace marksman {

class DisplayButtonTimer : public platform::Component {
 public:
  /// Delay in whole seconds of game time, >= 0, counted once `startTimer` is up.
  int time = 0;
  /// The delay starts counting once this is true.
  bool startTimer = false;

  /// Finds and hides the image on its own object, then starts the delay.
  void OnEnable() override;
  /// Starts one more delay; each running delay shows the image when it ends.
  void SetTimer();

 private:
  platform::Routine ShowImage();

  platform::Ref<platform::Image> image;
};

}  // namespace marksman
