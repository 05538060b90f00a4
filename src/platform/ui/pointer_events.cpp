/*
 * Stores each pointer event before invoking its listeners, so one that reads lastEvent() sees the
 * event being handled.
 */
#include "platform/ui/pointer_events.h"

namespace marksman::platform {

void PointerEvents::OnPointerDown(const PointerEventData& e) {
  last_ = e;
  ++held_;
  onPointerDown.Invoke();
}

void PointerEvents::OnPointerUp(const PointerEventData& e) {
  last_ = e;
  // OnDisable zeroes the count, so a release that arrives afterwards must not take it negative, or
  // held() would stay false through the next press.
  if (held_ > 0) --held_;
  onPointerUp.Invoke();
}

void PointerEvents::OnPointerCancel(const PointerEventData& e) {
  // A finger taken away still lets go of the control.
  OnPointerUp(e);
}

void PointerEvents::OnPointerClick(const PointerEventData& e) {
  last_ = e;
  onClick.Invoke();
}

void PointerEvents::OnBeginDrag(const PointerEventData& e) {
  last_ = e;
  onBeginDrag.Invoke();
}

void PointerEvents::OnDrag(const PointerEventData& e) {
  last_ = e;
  onDrag.Invoke();
}

void PointerEvents::OnEndDrag(const PointerEventData& e) {
  last_ = e;
  onEndDrag.Invoke();
}

}  // namespace marksman::platform
