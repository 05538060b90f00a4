// A slider: a value between a minimum and a maximum, shown by a fill
// rectangle and a handle, set by pressing and dragging along it. Listeners
// hear every change of value, whether from a finger or from code. When the
// finger lets go, the store commits what the drag set through
// KeyValueStore::SetFloatCoalesced: one commit per drag, however long.
#pragma once

#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace marksman::platform {

enum class SliderDirection : unsigned char { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable {
 public:
  /// Grows with the value (its anchors are set by the slider); may be empty.
  Ref<RectTransform> fillRect;
  /// Moves with the value; may be empty.
  Ref<RectTransform> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  /// Values are rounded to whole numbers.
  bool wholeNumbers = false;
  ValueEvent onValueChanged;

  float value() const { return value_; }
  /// Clamped into the range (and rounded with wholeNumbers); listeners hear it when it changes.
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  /// Changing the range clamps the value into it, which listeners hear.
  void SetMinValue(float min);
  void SetMaxValue(float max);
  /// The value as 0..1 of the range (0 for an empty range).
  float normalizedValue() const;
  void SetNormalizedValue(float t);

  bool HandlesDrag() const override { return true; }
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerMove(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnPointerCancel(const PointerEventData& e) override;
  void OnDisable() override;
  void BeforeChildrenLayout() override;
  bool MovesChildren() const override { return true; }

 private:
  float Clamp(float v) const;
  void Set(float v, bool notify);
  void SetFromPointer(glm::vec2 canvasPoint);
  void EndDrag();
  RectTransform* Track() const;
  bool horizontal() const {
    return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  }
  bool reversed() const {
    return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  }

  float min_ = 0.0f;
  float max_ = 1.0f;
  float value_ = 0.0f;
  float grabOffset_ = 0.0f;
  bool dragging_ = false;  // pressed by a finger that has not let go  // along the track, 0..1, between the finger and the handle's centre
};

}  // namespace marksman::platform
