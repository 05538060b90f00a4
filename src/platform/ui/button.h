// A button: a press and release over it calls its click listeners, each
// bound under the name of the operation it calls.
//
//   auto& play = CreateButton(panel, "PlayButton", {.place = ..., .label = "PLAY"});
//   play.onClick.AddListener("Play_Function", menu, [&menu] { menu.Play_Function(); });
#pragma once

#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace marksman::platform {

class Button : public Selectable {
 public:
  ClickEvent onClick;

  void OnPointerClick(const PointerEventData& e) override;
  /// Clicks it from code, as a release over it would (nothing when not interactable).
  void Click();
};

}  // namespace marksman::platform
