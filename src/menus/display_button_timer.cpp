/*
 * Each showing hides the image and starts a routine that waits first for the flag, then for the
 * delay, which is read only after the flag is up.
 */
#include "menus/display_button_timer.h"

#include "platform/core/log.h"
#include "platform/ui/image.h"

namespace marksman {

using namespace platform;

void DisplayButtonTimer::OnEnable() {
  image = GetComponent<Image>();
  if (!image.alive()) {
    LogWarning("DisplayButtonTimer on \"" + gameObject().name() + "\": no image on its object, nothing to show");
    return;
  }
  image->SetEnabled(false);
  StartRoutine("ShowImage", ShowImage());
}

void DisplayButtonTimer::SetTimer() { StartRoutine("ShowImage", ShowImage()); }

Routine DisplayButtonTimer::ShowImage() {
  // Nothing here lowers the flag, so once raised it lets later routines go straight to the delay.
  co_await WaitUntil{[this] { return startTimer; }};
  // A negative delay from a scene value counts as none.
  if (time > 0) co_await WaitSeconds{static_cast<float>(time)};
  if (image.alive()) image->SetEnabled(true);
}

}  // namespace marksman
