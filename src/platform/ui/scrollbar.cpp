/*
 * Turns pointer positions into a value from 0 to 1, and turns that value and the handle's size
 * into anchors when children are laid out. A press records where the handle was grabbed; moves and
 * drags reuse that offset, and every change of value passes through Set.
 */
#include "platform/ui/scrollbar.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/ui/track_geometry.h"

namespace marksman::platform {

void Scrollbar::Set(float v, bool notify) {
  if (std::isnan(v)) return;
  v = std::clamp(v, 0.0f, 1.0f);
  // With 5 steps, 0.6 becomes round(2.4) / 4 = 0.5. Snapping before the comparison below means
  // movement within one step notifies nobody.
  if (numberOfSteps > 1) v = std::round(v * static_cast<float>(numberOfSteps - 1)) / static_cast<float>(numberOfSteps - 1);
  if (v == value_) return;
  value_ = v;
  if (notify) onValueChanged.Invoke(value_);
}

void Scrollbar::SetValue(float v) { Set(v, true); }
void Scrollbar::SetValueWithoutNotify(float v) { Set(v, false); }

void Scrollbar::SetSize(float s) {
  if (std::isnan(s)) return;
  size_ = std::clamp(s, 0.0f, 1.0f);
}

RectTransform* Scrollbar::Track() const {
  if (RectTransform* handle = handleRect.get()) {
    if (Transform* parent = handle->transform().Parent()) {
      if (auto* rt = parent->gameObject().GetComponent<RectTransform>()) return rt;
    }
  }
  return GetComponent<RectTransform>();
}

void Scrollbar::SetFromPointer(glm::vec2 canvasPoint) {
  RectTransform* track = Track();
  if (!track) return;
  const float t = TrackFraction(*track, canvasPoint, horizontal(), reversed());
  // The handle's centre follows the finger; its centre runs from size/2 to 1 - size/2.
  float free = 1.0f - size_;
  // A handle that fills the track has no room to move, and the division below would run towards
  // infinity. With size 0.2 and no grab offset, a finger at 0.5 gives (0.5 - 0.1) / 0.8 = 0.5.
  if (free <= 1e-4f) return;
  SetValue((t - grabOffset_ - size_ * 0.5f) / free);
}

void Scrollbar::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  RectTransform* track = Track();
  grabOffset_ = track ? HandleGrabOffset(*track, handleRect.get(), e.position, horizontal(), reversed()) : 0.0f;
  SetFromPointer(e.position);
}

void Scrollbar::OnPointerMove(const PointerEventData& e) {
  if (IsInteractable()) SetFromPointer(e.position);
}

void Scrollbar::OnDrag(const PointerEventData& e) {
  if (IsInteractable()) SetFromPointer(e.position);
}

void Scrollbar::BeforeChildrenLayout() {
  RectTransform* handle = handleRect.get();
  if (!handle) return;
  const int axis = horizontal() ? 0 : 1;
  // Value 1 with size 0.2 spans 0.8 to 1; reversed, it spans 0 to 0.2.
  float lo = value_ * (1.0f - size_);
  float hi = lo + size_;
  if (reversed()) {
    float l = 1.0f - hi;
    hi = 1.0f - lo;
    lo = l;
  }
  handle->SetAnchorMin(axis, lo);
  handle->SetAnchorMax(axis, hi);
  handle->SetSizeDelta(axis, 0.0f);
  handle->SetAnchoredPosition(axis, 0.0f);
}

}  // namespace marksman::platform
