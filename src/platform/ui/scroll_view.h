// A scroll view: a content rectangle larger than its viewport, moved by
// dragging (with inertia, and an elastic edge that springs back), by the
// mouse wheel, or by its scrollbars, which it keeps up to date. The
// viewport should carry a RectMask so the content is clipped to it.
//
// Normalised positions run 0..1: vertically 1 shows the top of the content,
// 0 its bottom; horizontally 0 shows its left edge.
#pragma once

#include <glm/glm.hpp>

#include "platform/ui/rect_transform.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/ui_component.h"
#include "platform/ui/ui_event.h"

namespace marksman::platform {

enum class ScrollMovement : unsigned char {
  Elastic,  ///< the content may be pulled past its ends and springs back
  Clamped,  ///< the content stops at its ends
};

class ScrollView : public UiBehaviour {
 public:
  Ref<RectTransform> content;
  /// The visible area; this object's own rectangle when not set.
  Ref<RectTransform> viewport;
  bool horizontal = false;
  bool vertical = true;
  ScrollMovement movementType = ScrollMovement::Elastic;
  bool inertia = true;
  /// Share of the speed kept after one second of coasting, 0..1.
  float decelerationRate = 0.135f;
  /// Reference pixels per wheel step.
  float scrollSensitivity = 120.0f;
  Ref<Scrollbar> horizontalScrollbar;
  Ref<Scrollbar> verticalScrollbar;
  /// Heard whenever the content moves.
  UiEvent<> onValueChanged;

  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float v);
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float h);
  /// Speed of the content in reference pixels per second.
  glm::vec2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = glm::vec2(0.0f); }
  bool dragging() const { return dragging_; }

  bool HandlesDrag() const override { return true; }
  void OnBeginDrag(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnEndDrag(const PointerEventData& e) override;
  void OnPointerCancel(const PointerEventData& e) override;
  /// Moves the content by wheel steps (positive scrolls up).
  void Scroll(float steps);

  void OnEnable() override;
  void OnDisable() override;

  /// The canvas calls this after a layout: follows the scrollbars, coasts and
  /// springs back by `realDelta` seconds, and updates the scrollbars. True
  /// when the content moved (and so needs laying out again).
  bool Sync(float realDelta);
  /// Sets the scrollbars from the content's place; true when they changed.
  bool UpdateScrollbars();

 private:
  UiRect ViewRect() const;
  glm::vec2 Overshoot(const UiRect& content, const UiRect& view) const;
  glm::vec2 MoveContent(glm::vec2 delta, bool anyAxis = false);

  bool dragging_ = false;
  glm::vec2 velocity_{0.0f};
  glm::vec2 pendingDrag_{0.0f};
  float lastVertical_ = -1.0f;    // scrollbar values as last pushed
  float lastHorizontal_ = -1.0f;
  bool moved_ = false;
};

}  // namespace marksman::platform
