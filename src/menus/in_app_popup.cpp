#include "menus/in_app_popup.h"

namespace marksman {

using namespace platform;

void InAppPopup::OnEnable() {
  if (closeButton.alive()) closeButton->SetActive(false);
  // The routine of an earlier showing died when the popup was hidden.
  StartRoutine("ShowCloseButton", ShowCloseButton());
}

Routine InAppPopup::ShowCloseButton() {
  co_await WaitRealSeconds{kCloseDelay};
  if (closeButton.alive()) closeButton->SetActive(true);
}

}  // namespace marksman
