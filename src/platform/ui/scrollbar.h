// A scrollbar: a handle that covers `size` of its track and sits at `value`
// (0..1). The scroll view it belongs to follows it and keeps it up to date.
#pragma once

#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace marksman::platform {

enum class ScrollbarDirection : unsigned char { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Scrollbar : public Selectable {
 public:
  /// The handle; its anchors are set by the scrollbar inside its parent (the sliding area).
  Ref<RectTransform> handleRect;
  /// BottomToTop: value 1 puts the handle at the top, as a vertical list shows its top.
  ScrollbarDirection direction = ScrollbarDirection::BottomToTop;
  /// Above 1: the value snaps to that many evenly spaced steps.
  int numberOfSteps = 0;
  ValueEvent onValueChanged;

  float value() const { return value_; }
  /// Clamped to 0..1; listeners hear it when it changes.
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  /// Share of the track the handle covers, 0..1.
  float size() const { return size_; }
  void SetSize(float size);

  bool HandlesDrag() const override { return true; }
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerMove(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void BeforeChildrenLayout() override;
  bool MovesChildren() const override { return true; }

 private:
  void Set(float v, bool notify);
  void SetFromPointer(glm::vec2 canvasPoint);
  RectTransform* Track() const;
  bool horizontal() const {
    return direction == ScrollbarDirection::LeftToRight || direction == ScrollbarDirection::RightToLeft;
  }
  bool reversed() const {
    return direction == ScrollbarDirection::RightToLeft || direction == ScrollbarDirection::TopToBottom;
  }

  float value_ = 0.0f;
  float size_ = 0.2f;
  float grabOffset_ = 0.0f;
};

}  // namespace marksman::platform
