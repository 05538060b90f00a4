/*
 * Measures a block of children and places them in a row, a column or a grid. Arrange asks
 * ContentSize for the block, margins included, shares out the space left over by the alignment,
 * and then writes each child's anchors, pivot, offset and size. Both use ColumnsFor, so they must
 * be given the same width to agree on the grid.
 */
#include "platform/ui/layout_group.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/rect_transform.h"

namespace marksman::platform {

int LayoutGroup::ColumnsFor(float width) const {
  if (columns_ > 0) return columns_;
  float inner = width - padding_.x - padding_.z;
  // The last column has no gap after it, so one gap is added to the width first: 500 inside with
  // cells of 100 and gaps of 20 gives 520 / 120, so 4 columns.
  int n = static_cast<int>(std::floor((inner + spacing_.x) / std::max(cellSize_.x + spacing_.x, 1.0f)));
  // At least one, because callers divide by the result.
  return std::max(1, n);
}

glm::vec2 LayoutGroup::ContentSize(int count, float width, const RectTransform* const* children) const {
  glm::vec2 pad(padding_.x + padding_.z, padding_.y + padding_.w);
  if (count <= 0) return pad;
  switch (kind_) {
    case LayoutKind::Grid: {
      int cols = ColumnsFor(width);
      // Rounds up, so a part-filled last row counts: 7 children in 3 columns need 3 rows.
      int rows = (count + cols - 1) / cols;
      return pad + glm::vec2(static_cast<float>(cols) * cellSize_.x + static_cast<float>(cols - 1) * spacing_.x,
                             static_cast<float>(rows) * cellSize_.y + static_cast<float>(rows - 1) * spacing_.y);
    }
    case LayoutKind::Horizontal: {
      float w = 0.0f;
      float h = 0.0f;
      for (int i = 0; i < count; ++i) {
        w += children[i]->sizeDelta().x;
        h = std::max(h, children[i]->sizeDelta().y);
      }
      return pad + glm::vec2(w + spacing_.x * static_cast<float>(count - 1), h);
    }
    case LayoutKind::Vertical: {
      float w = 0.0f;
      float h = 0.0f;
      for (int i = 0; i < count; ++i) {
        h += children[i]->sizeDelta().y;
        w = std::max(w, children[i]->sizeDelta().x);
      }
      return pad + glm::vec2(w, h + spacing_.y * static_cast<float>(count - 1));
    }
  }
  return pad;
}

void LayoutGroup::Arrange(glm::vec2 size, RectTransform* const* children, int count) const {
  if (count <= 0) return;
  const glm::vec2 block = ContentSize(count, size.x, children);
  const int a = static_cast<int>(childAlignment_);
  const float fx = (a % 3) * 0.5f;        // 0 left, 0.5 centre, 1 right
  const float fy = 1.0f - (a / 3) * 0.5f; // 1 top, 0.5 middle, 0 bottom
  // Top-left corner of the block, measured from the rectangle's top left (x right, y down).
  const float left = padding_.x + (size.x - block.x) * fx;
  // The block already includes the margins, so only the free space is shared out. A block taller
  // than the rectangle makes that negative, and a middle alignment then spills equally at both
  // ends.
  const float top = padding_.w + (size.y - block.y) * (1.0f - fy);
  auto put = [](RectTransform* rt, float x, float yDown, glm::vec2 cell) {
    rt->SetAnchorMin({0.0f, 1.0f});
    rt->SetAnchorMax({0.0f, 1.0f});
    rt->SetPivot({0.5f, 0.5f});
    // Offsets are measured up from the top-left anchor to the child's centre, hence the sign: a
    // cell 100 tall at the very top gets y -50.
    rt->SetAnchoredPosition({x + cell.x * 0.5f, -(yDown + cell.y * 0.5f)});
    rt->SetSizeDelta(cell);
  };
  switch (kind_) {
    case LayoutKind::Grid: {
      const int cols = ColumnsFor(size.x);
      for (int i = 0; i < count; ++i) {
        int col = i % cols;
        int row = i / cols;
        put(children[i], left + static_cast<float>(col) * (cellSize_.x + spacing_.x),
            top + static_cast<float>(row) * (cellSize_.y + spacing_.y), cellSize_);
      }
      break;
    }
    case LayoutKind::Horizontal: {
      float x = left;
      const float rowH = block.y - padding_.y - padding_.w;
      for (int i = 0; i < count; ++i) {
        glm::vec2 cell = children[i]->sizeDelta();
        // A child shorter than the tallest one follows the same vertical alignment within the row.
        put(children[i], x, top + (rowH - cell.y) * (1.0f - fy), cell);
        x += cell.x + spacing_.x;
      }
      break;
    }
    case LayoutKind::Vertical: {
      float y = top;
      const float colW = block.x - padding_.x - padding_.z;
      for (int i = 0; i < count; ++i) {
        glm::vec2 cell = children[i]->sizeDelta();
        put(children[i], left + (colW - cell.x) * fx, y, cell);
        y += cell.y + spacing_.y;
      }
      break;
    }
  }
}

}  // namespace marksman::platform
