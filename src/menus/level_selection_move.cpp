#include "menus/level_selection_move.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "menus/level_manger.h"
#include "platform/core/log.h"
#include "platform/math/interpolate.h"
#include "platform/ui/scrollbar.h"

namespace marksman {

using namespace platform;


namespace {

void LogMove(bool move) { Log(std::string(move ? "True" : "False") + "Move Object"); }

}  // namespace

void LevelSelectionMove::SetmoveValue() {
  LogMove(move);
  move = false;
  const int level = LevelManger::StoredLevel();
  if (level >= static_cast<int>(getvalue.size())) {
    LogWarning("LevelSelectionMove: getvalue has " + std::to_string(getvalue.size()) +
               " entries, none for level " + std::to_string(level) + "; the grid stays where it is");
    return;
  }
  const float value = getvalue[static_cast<std::size_t>(level)];
  if (!(value >= 0.0f && value <= 1.0f)) {
    // A scrollbar cannot reach it, so the scroll would never end.
    LogWarning("LevelSelectionMove: getvalue[" + std::to_string(level) + "] is " + std::to_string(value) +
               ", must be 0..1; using the top of the grid");
    moveValue = 1.0f;
  } else {
    moveValue = value;
  }
  heldFrames_ = 0;
  move = true;
}

void LevelSelectionMove::OnFrame() {
  if (!move) return;
  Scrollbar* bar = scrollbar.alive() ? scrollbar->GetComponent<Scrollbar>() : nullptr;
  if (!bar) return;
  // The value is read back as the canvas left it after the last frame's
  // layout: the frame the selection first opens, its scroll view puts the bar
  // back where the grid is, and the next frame's hold is what moves the grid.
  // What is read back is the grid's position, so it is compared within a hair.
  constexpr float kTolerance = 1e-3f;
  if (heldFrames_ > 0 && std::abs(bar->value() - moveValue) <= kTolerance) {
    LogMove(true);
    move = false;
    return;
  }
  if (heldFrames_ >= kMaxHoldFrames) {
    LogWarning("LevelSelectionMove: the level grid did not scroll to " + std::to_string(moveValue) +
               "; leaving it where it is");
    move = false;
    return;
  }
  // A factor of 1 lands on the target at once; while the scroll is pending the
  // bar is held there every frame.
  bar->SetValue(Lerp(bar->value(), moveValue, 1.0f));
  ++heldFrames_;
}

std::vector<float> LevelSelectionMove::ScrollTable(int count, const GridShape& grid) {
  std::vector<float> table(static_cast<std::size_t>(std::max(count, 0)), 1.0f);
  if (count <= 0 || grid.columns < 1) return table;
  const int rows = (count + grid.columns - 1) / grid.columns;
  const float pitch = grid.cellHeight + grid.rowSpacing;
  const float content = 2.0f * grid.padding + static_cast<float>(rows) * grid.cellHeight +
                        static_cast<float>(rows - 1) * grid.rowSpacing;
  const float range = content - grid.viewHeight;
  if (range <= 0.0f) return table;
  for (int i = 0; i < count; ++i) {
    // Distance from the top of the grid to the top of the view that centres the row.
    const float rowCentre = grid.padding + static_cast<float>(i / grid.columns) * pitch + grid.cellHeight * 0.5f;
    const float viewTop = rowCentre - grid.viewHeight * 0.5f;
    table[static_cast<std::size_t>(i)] = std::clamp(1.0f - viewTop / range, 0.0f, 1.0f);
  }
  return table;
}

}  // namespace marksman
