/*
 * Maps a finger's place along a track to a value in a range, and maps the value back to anchors
 * for the fill and handle. Pointer input goes through SetFromPointer as a 0..1 fraction, then
 * SetValue, so it is clamped and announced like a value set from code. A press opens a drag, and
 * release, cancel or disabling closes it through EndDrag, which asks the store to commit.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/ui/track_geometry.h"

namespace marksman::platform {

float Slider::Clamp(float v) const {
  // The minimum may be larger than the maximum, but std::clamp needs its bounds in order.
  float lo = std::min(min_, max_);
  float hi = std::max(min_, max_);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::Set(float v, bool notify) {
  if (std::isnan(v)) return;
  v = Clamp(v);
  // Compared after clamping, so dragging on past an end does not notify again.
  if (v == value_) return;
  value_ = v;
  if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::SetMinValue(float m) {
  if (std::isnan(m) || m == min_) return;
  min_ = m;
  // Runs the current value through the new range; if it still fits, Set returns early and
  // listeners hear nothing.
  Set(value_, true);
}

void Slider::SetMaxValue(float m) {
  if (std::isnan(m) || m == max_) return;
  max_ = m;
  Set(value_, true);
}

float Slider::normalizedValue() const {
  // Avoids dividing by zero. A range running from 10 down to 0 still works: 7.5 gives -2.5 / -10 =
  // 0.25.
  if (max_ == min_) return 0.0f;
  return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
  if (std::isnan(t)) return;
  SetValue(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f));
}

RectTransform* Slider::Track() const {
  // The area the handle (or the fill) slides in is its parent's rectangle.
  for (RectTransform* part : {handleRect.get(), fillRect.get()}) {
    if (!part) continue;
    if (Transform* parent = part->transform().Parent()) {
      if (auto* rt = parent->gameObject().GetComponent<RectTransform>()) return rt;
    }
  }
  return GetComponent<RectTransform>();
}

void Slider::SetFromPointer(glm::vec2 canvasPoint) {
  RectTransform* track = Track();
  if (!track) return;
  // The handle is anchored at a single point, so unlike the scrollbar no handle length enters the
  // sum: a finger at 0.7 with a grab offset of 0.05 gives 0.65.
  SetNormalizedValue(TrackFraction(*track, canvasPoint, horizontal(), reversed()) - grabOffset_);
}

void Slider::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  // Pressed on the handle: it keeps its place under the finger instead of jumping.
  RectTransform* track = Track();
  grabOffset_ = track ? HandleGrabOffset(*track, handleRect.get(), e.position, horizontal(), reversed()) : 0.0f;
  dragging_ = true;
  SetFromPointer(e.position);
}

void Slider::OnPointerUp(const PointerEventData& e) {
  Selectable::OnPointerUp(e);
  EndDrag();
}

void Slider::OnPointerCancel(const PointerEventData& e) {
  Selectable::OnPointerCancel(e);
  EndDrag();
}

void Slider::OnDisable() {
  Selectable::OnDisable();
  EndDrag();
}

void Slider::EndDrag() {
  // Several events can end the same drag, for example a release followed by disabling; only the
  // first one commits.
  if (!dragging_) return;
  dragging_ = false;
  // The drag's values were kept by the store's journal as they came; the
  // file takes the last of them now, in one commit on the store's worker.
  if (Engine* engine = Engine::TryCurrent()) engine->store().CommitCoalesced();
}

void Slider::OnPointerMove(const PointerEventData& e) {
  if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEventData& e) {
  if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::BeforeChildrenLayout() {
  const float t = normalizedValue();
  const int axis = horizontal() ? 0 : 1;
  if (RectTransform* fill = fillRect.get()) {
    // At t = 0.3 the fill spans 0 to 0.3, or 0.7 to 1 when reversed, so it grows from the end
    // where the value is lowest.
    fill->SetAnchorMin(axis, reversed() ? 1.0f - t : 0.0f);
    fill->SetAnchorMax(axis, reversed() ? 1.0f : t);
    fill->SetSizeDelta(axis, 0.0f);
    fill->SetAnchoredPosition(axis, 0.0f);
  }
  if (RectTransform* handle = handleRect.get()) {
    float at = reversed() ? 1.0f - t : t;
    // Both anchors meet at one point and the size delta is left alone, so the handle keeps its own
    // length along the track.
    handle->SetAnchorMin(axis, at);
    handle->SetAnchorMax(axis, at);
    handle->SetAnchoredPosition(axis, 0.0f);
  }
}

}  // namespace marksman::platform
