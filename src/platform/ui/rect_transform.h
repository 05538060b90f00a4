// Where a widget sits: a rectangle placed relative to its parent's rectangle
// by anchors, a pivot, a size and an offset, in reference pixels of the
// canvas (1920x1080 scaled to the window). The object's own Transform adds
// a turn about Z and a scale (x, y) around the pivot, for animated widgets.
//
//   anchorMin, anchorMax  points of the parent's rectangle, 0..1 from its bottom left;
//                         equal anchors pin the widget to a point, different ones stretch it
//   pivot                 the point of the widget's own rectangle (0..1) that is placed
//   anchoredPosition      the pivot's offset from the anchors' reference point
//   sizeDelta             size minus the anchors' span (the size itself for pinned widgets)
//
// The canvas lays everything out once a frame (and before it answers a
// pointer); the results are read with rect(), CanvasRect() and friends.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/layout_watcher.h"
#include "platform/ui/ui_component.h"

namespace marksman::platform {

class Canvas;

/// An axis-aligned rectangle.
struct UiRect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  glm::vec2 size() const { return max - min; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  glm::vec2 center() const { return (min + max) * 0.5f; }
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y; }
  bool Overlaps(const UiRect& o) const {
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
  UiRect Intersect(const UiRect& o) const {
    UiRect r{glm::max(min, o.min), glm::min(max, o.max)};
    r.max = glm::max(r.max, r.min);
    return r;
  }
};

/// Common anchor points (also pivots).
namespace Anchor {
inline constexpr glm::vec2 BottomLeft{0.0f, 0.0f};
inline constexpr glm::vec2 Bottom{0.5f, 0.0f};
inline constexpr glm::vec2 BottomRight{1.0f, 0.0f};
inline constexpr glm::vec2 Left{0.0f, 0.5f};
inline constexpr glm::vec2 Center{0.5f, 0.5f};
inline constexpr glm::vec2 Right{1.0f, 0.5f};
inline constexpr glm::vec2 TopLeft{0.0f, 1.0f};
inline constexpr glm::vec2 Top{0.5f, 1.0f};
inline constexpr glm::vec2 TopRight{1.0f, 1.0f};
}  // namespace Anchor

class RectTransform : public UiComponent {
 public:
  UiRole role() const override { return UiRole::Rect; }

  /// Laid out against the whole window rather than the canvas's safe area
  /// (see canvas.h): for backdrops and shades that should reach under a
  /// notch. Only a child of the canvas root uses it; its children lay out
  /// inside it.
  bool ignoreSafeArea = false;

  // What places the rectangle. Written through the setters, which tell the
  // canvas that something changed, so a frame where nothing did lays out nothing.
  const glm::vec2& anchorMin() const { return anchorMin_; }
  const glm::vec2& anchorMax() const { return anchorMax_; }
  const glm::vec2& pivot() const { return pivot_; }
  const glm::vec2& anchoredPosition() const { return anchoredPosition_; }
  const glm::vec2& sizeDelta() const { return sizeDelta_; }
  void SetAnchorMin(glm::vec2 v) { Set(anchorMin_, v); }
  void SetAnchorMax(glm::vec2 v) { Set(anchorMax_, v); }
  void SetPivot(glm::vec2 v) { Set(pivot_, v); }
  void SetAnchoredPosition(glm::vec2 v) { Set(anchoredPosition_, v); }
  void SetSizeDelta(glm::vec2 v) { Set(sizeDelta_, v); }
  /// One axis (0 x, 1 y) of the value, the other kept.
  void SetAnchorMin(int axis, float v) { SetAxis(anchorMin_, axis, v); }
  void SetAnchorMax(int axis, float v) { SetAxis(anchorMax_, axis, v); }
  void SetAnchoredPosition(int axis, float v) { SetAxis(anchoredPosition_, axis, v); }
  void SetSizeDelta(int axis, float v) { SetAxis(sizeDelta_, axis, v); }

  /// Pins the widget at `anchor` of its parent (the pivot too), offset by `position`, of `size`.
  void Place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size);
  /// Fills the parent, inset by the margins (reference pixels).
  void Stretch(float left = 0.0f, float bottom = 0.0f, float right = 0.0f, float top = 0.0f);
  /// Spans the parent's width at a height anchor (0 bottom, 1 top), `height` tall.
  void StretchWidth(float anchorY, float height, float y = 0.0f, float left = 0.0f, float right = 0.0f);
  void SetAnchors(glm::vec2 min, glm::vec2 max) {
    SetAnchorMin(min);
    SetAnchorMax(max);
  }

  // Results of the last layout.
  /// The rectangle in the widget's own space, the pivot at the origin.
  const UiRect& rect() const { return localRect_; }
  glm::vec2 size() const { return localRect_.size(); }
  /// Bounds in canvas units (reference pixels, origin bottom left).
  UiRect CanvasRect() const;
  /// A point of the rectangle (0..1 from its bottom left) in canvas units.
  glm::vec2 CanvasPoint(glm::vec2 fraction) const;
  /// Canvas units to the widget's own space (pivot at the origin).
  glm::vec2 CanvasToLocal(glm::vec2 canvasPoint) const;
  bool ContainsCanvasPoint(glm::vec2 canvasPoint) const { return localRect_.Contains(CanvasToLocal(canvasPoint)); }
  /// The canvas it was laid out under last, or nullptr (not under an active canvas).
  Canvas* canvas() const { return canvas_; }
  /// The centre in window pixels (origin bottom left).
  glm::vec2 ScreenCenter() const;
  /// The pivot in window pixels.
  glm::vec2 ScreenPosition() const;
  /// Moves the widget so that its pivot is at a point of the window (a handle following a finger).
  void SetScreenPosition(glm::vec2 windowPixels);

  /// Canvas transform of the last layout (widget space to canvas units).
  const glm::mat3& toCanvas() const { return toCanvas_; }

 private:
  friend class UiSystem;
  static void Set(glm::vec2& field, glm::vec2 v) {
    // Stored even when equal (0 and -0 compare equal), as a plain assignment would.
    if (!(field == v)) LayoutWatcher::NoteInputChanged();
    field = v;
  }
  static void SetAxis(glm::vec2& field, int axis, float v) {
    glm::vec2 changed = field;
    changed[axis] = v;
    Set(field, changed);
  }

  glm::vec2 anchorMin_{0.5f, 0.5f};
  glm::vec2 anchorMax_{0.5f, 0.5f};
  glm::vec2 pivot_{0.5f, 0.5f};
  glm::vec2 anchoredPosition_{0.0f};
  glm::vec2 sizeDelta_{100.0f, 100.0f};
  UiRect localRect_;
  glm::mat3 toCanvas_{1.0f};
  glm::vec2 parentPivotOffset_{0.0f};  // parent-space position of the anchors' reference point
  glm::mat3 parentToCanvas_{1.0f};
  Canvas* canvas_ = nullptr;
};

/// Creates an object with a RectTransform under `parent` (a canvas or another widget).
GameObject& CreateUiObject(std::string name, GameObject& parent);

}  // namespace marksman::platform
