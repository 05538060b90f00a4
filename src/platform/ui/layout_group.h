// Places the active children of its object in a row, a column or a grid
// (the level buttons, the bullet icons), and can grow the object to hold
// them (the content of a scroll view).
#pragma once

#include <glm/glm.hpp>

#include "platform/render/text_layout.h"
#include "platform/ui/ui_component.h"

namespace marksman::platform {

class RectTransform;

enum class LayoutKind : unsigned char { Horizontal, Vertical, Grid };

class LayoutGroup : public UiComponent {
 public:
  UiRole role() const override { return UiRole::Layout; }

  LayoutKind kind = LayoutKind::Grid;
  /// Inner margins: left, bottom, right, top (reference pixels).
  glm::vec4 padding{0.0f};
  glm::vec2 spacing{0.0f};
  /// Size of every child in a grid; rows and columns keep the children's own sizes.
  glm::vec2 cellSize{100.0f, 100.0f};
  /// Grid columns; 0 fits as many as the width allows.
  int columns = 0;
  /// Where the block of children sits when it is smaller than the rectangle.
  TextAlign childAlignment = TextAlign::UpperCenter;
  /// Grows the object along the direction the children stack (a grid grows downwards).
  bool fitContent = false;

  /// Every setting above, to tell whether the arrangement may have changed.
  struct Settings {
    LayoutKind kind;
    glm::vec4 padding;
    glm::vec2 spacing;
    glm::vec2 cellSize;
    int columns;
    TextAlign childAlignment;
    bool fitContent;
    bool operator==(const Settings&) const = default;
  };
  Settings settings() const { return {kind, padding, spacing, cellSize, columns, childAlignment, fitContent}; }

  /// Grid columns for a rectangle `width` wide.
  int ColumnsFor(float width) const;
  /// The size the children need (reference pixels), for `childCount` children in `width`.
  glm::vec2 ContentSize(int childCount, float width, const RectTransform* const* children) const;
  /// Sets the children's anchors and offsets inside `rect` of size `size` (canvas layout calls it).
  void Arrange(glm::vec2 size, RectTransform* const* children, int count) const;
};

}  // namespace marksman::platform
