// Scrolls the level grid so that the current level is in view when the
// level selection opens. It sits on the menu's main interface object,
// beside MenuManger, whose Play_Function starts the scroll.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace marksman {

class LevelSelectionMove : public platform::Component {
 public:
  /// Entries of `getvalue`: one per value "Level" can hold.
  static constexpr int kLevelCount = 100;

  /// Scrollbar position of the current level, 0..1.
  static float moveValue;

  // Scene values.
  /// Carries the scrollbar of the level grid's scroll view.
  platform::Ref<platform::GameObject> scrollbar;
  /// Kept with the scene; nothing reads it.
  platform::Ref<platform::GameObject> Container;
  /// A scroll to `moveValue` is pending.
  bool move = false;
  /// Scrollbar position (0..1) for each value of "Level", indexed by it: 100 entries.
  std::vector<float> getvalue;

  void OnFrame() override;

  /// Starts scrolling to the current level.
  void SetmoveValue();

  /// A `getvalue` table for `count` levels in a grid of `columns` columns whose rows
  /// are `rowPitch` reference pixels apart, scrolled in a viewport `scrollRange`
  /// pixels shorter than the content (content height minus view height, > 0). A
  /// vertical scrollbar reads 1 at the top; each level's row lands at the top
  /// of the view, or as far up as the content allows.
  static std::vector<float> ScrollTable(int count, int columns, float rowPitch, float scrollRange);
};

}  // namespace marksman
