// Places the active children of its object in a row, a column or a grid
// (the level buttons, the bullet icons), and can grow the object to hold
// them (the content of a scroll view).
#pragma once

#include <glm/glm.hpp>

#include "platform/core/layout_watcher.h"
#include "platform/render/text_layout.h"
#include "platform/ui/ui_component.h"

namespace marksman::platform {

class RectTransform;

enum class LayoutKind : unsigned char { Horizontal, Vertical, Grid };

class LayoutGroup : public UiComponent {
 public:
  UiRole role() const override { return UiRole::Layout; }

  // The arrangement's settings. Written through the setters, which tell the
  // canvas that something changed (as a rectangle's do), so a frame where
  // nothing did compares no group.
  LayoutKind kind() const { return kind_; }
  /// Inner margins: left, bottom, right, top (reference pixels).
  const glm::vec4& padding() const { return padding_; }
  /// Gaps between neighbouring children: x across a row, y down a column (reference pixels).
  const glm::vec2& spacing() const { return spacing_; }
  /// Size of every child in a grid; rows and columns keep the children's own sizes.
  const glm::vec2& cellSize() const { return cellSize_; }
  /// Grid columns; 0 fits as many as the width allows.
  int columns() const { return columns_; }
  /// Where the block of children sits when it is smaller than the rectangle.
  TextAlign childAlignment() const { return childAlignment_; }
  /// Grows the object along the direction the children stack (a grid grows downwards).
  bool fitContent() const { return fitContent_; }
  void SetKind(LayoutKind v) { Set(kind_, v); }
  void SetPadding(const glm::vec4& v) { Set(padding_, v); }
  void SetSpacing(glm::vec2 v) { Set(spacing_, v); }
  void SetCellSize(glm::vec2 v) { Set(cellSize_, v); }
  void SetColumns(int v) { Set(columns_, v); }
  void SetChildAlignment(TextAlign v) { Set(childAlignment_, v); }
  void SetFitContent(bool v) { Set(fitContent_, v); }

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
  Settings settings() const { return {kind_, padding_, spacing_, cellSize_, columns_, childAlignment_, fitContent_}; }

  /// Grid columns for a rectangle `width` wide.
  int ColumnsFor(float width) const;
  /// The size the children need (reference pixels), for `childCount` children in `width`.
  glm::vec2 ContentSize(int childCount, float width, const RectTransform* const* children) const;
  /// Sets the children's anchors and offsets inside `rect` of size `size` (canvas layout calls it).
  void Arrange(glm::vec2 size, RectTransform* const* children, int count) const;

 private:
  template <typename T>
  static void Set(T& field, const T& v) {
    // Stored even when equal (0 and -0 compare equal), as a plain assignment would.
    if (!(field == v)) LayoutWatcher::NoteInputChanged();
    field = v;
  }

  LayoutKind kind_ = LayoutKind::Grid;
  glm::vec4 padding_{0.0f};
  glm::vec2 spacing_{0.0f};
  glm::vec2 cellSize_{100.0f, 100.0f};
  int columns_ = 0;
  TextAlign childAlignment_ = TextAlign::UpperCenter;
  bool fitContent_ = false;
};

}  // namespace marksman::platform
