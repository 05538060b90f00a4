// Pointer events of a control for the game to bind: the fire button's
// press and release, a drag handle's drag start and end.
//
//   auto& fire = fireButton.AddComponent<PointerEvents>();
//   fire.onPointerDown.AddListener("PointerDown", gm, [&gm] { gm.PointerDown(); });
//   fire.onPointerUp.AddListener("PointerUp", gm, [&gm] { gm.PointerUp(); });
#pragma once

#include "platform/ui/ui_component.h"
#include "platform/ui/ui_event.h"

namespace marksman::platform {

class PointerEvents : public UiBehaviour {
 public:
  UiEvent<> onPointerDown;
  UiEvent<> onPointerUp;
  UiEvent<> onClick;
  UiEvent<> onBeginDrag;
  UiEvent<> onDrag;
  UiEvent<> onEndDrag;
  /// Drags on this control also turn the view (a look pad, or a handle that follows the finger).
  bool feedsLookAxes = false;

  /// A pointer is held on this control now.
  bool held() const { return held_ > 0; }
  /// The last pointer event, in canvas units.
  const PointerEventData& lastEvent() const { return last_; }

  bool HandlesPress() const override { return true; }
  bool HandlesDrag() const override {
    return feedsLookAxes || onBeginDrag.ListenerCount() + onDrag.ListenerCount() + onEndDrag.ListenerCount() > 0;
  }
  bool FeedsLookAxes() const override { return feedsLookAxes; }

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnPointerCancel(const PointerEventData& e) override;
  void OnPointerClick(const PointerEventData& e) override;
  void OnBeginDrag(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnEndDrag(const PointerEventData& e) override;
  void OnDisable() override { held_ = 0; }

 private:
  int held_ = 0;
  PointerEventData last_;
};

/// Clips the widgets below its object to its rectangle (a scroll view's viewport).
class RectMask : public UiComponent {
 public:
  UiRole role() const override { return UiRole::Mask; }
};

}  // namespace marksman::platform
