// Scrolls the level grid so that the current level is in view when the
// level selection opens. It sits on the menu's main interface object,
// beside MenuManger, whose Play_Function starts the scroll.
#pragma once

#include <vector>

#include "progress/level_session.h"
#include "progress/level_count.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace marksman {

class LevelSelectionMove : public platform::Component {
 public:
  /// Scrollbar position of the current level, 0..1.
  static inline float& moveValue = progress::session.levelGridScroll;

  // Scene values.
  /// Carries the scrollbar of the level grid's scroll view.
  platform::Ref<platform::GameObject> scrollbar;
  /// Kept with the scene; nothing reads it.
  platform::Ref<platform::GameObject> Container;
  /// A scroll to `moveValue` is pending.
  bool move = false;
  /// Scrollbar position (0..1) for each value of "Level", indexed by it: 100 entries.
  std::vector<float> getvalue;

  /// While a scroll is pending: ends it once the grid has taken the value,
  /// else holds the scrollbar at `moveValue`.
  void OnFrame() override;

  /// Starts scrolling to the current level.
  void SetmoveValue();

  /// The shape of a vertically scrolled grid of level buttons, in reference pixels.
  struct GridShape {
    int columns = 1;           ///< buttons per row, >= 1
    float padding = 0.0f;      ///< above the first row and below the last
    float cellHeight = 100.0f; ///< height of one button
    float rowSpacing = 0.0f;   ///< between two rows
    float viewHeight = 100.0f; ///< visible height of the scroll view
  };
  /// A `getvalue` table for `count` levels in `grid`: the scrollbar value
  /// (1 shows the top of the grid) that centres each level's row in the view,
  /// or comes as near as the ends of the grid allow. 1 for every level when
  /// the whole grid fits in the view.
  static std::vector<float> ScrollTable(int count, const GridShape& grid);

 private:
  /// Frames a scroll is held at most when the scroll view cannot take the value.
  static constexpr int kMaxHoldFrames = 30;
  int heldFrames_ = 0;
};

}  // namespace marksman
