/*
 * Sends pointer clicks and clicks from code through one interactability check.
 */
#include "platform/ui/button.h"

namespace marksman::platform {

void Button::OnPointerClick(const PointerEventData&) { Click(); }

void Button::Click() {
  if (!IsInteractable()) return;
  onClick.Invoke();
}

}  // namespace marksman::platform
